#include "query/query_cli.h"

#include <string.h>

#include <new>

#include "query/commands.h"

namespace phoneidx {
namespace {

const char kUsage[] =
    "usage: phoneidx-query [OPTIONS] find NUMBER [HOME]\n"
    "       phoneidx-query [OPTIONS] name NAME [HOME]\n"
    "       phoneidx-query [OPTIONS] dups [HOME]\n"
    "       phoneidx-query [OPTIONS] verify [HOME]\n"
    "       phoneidx-query [OPTIONS] dump [HOME]\n"
    "       phoneidx-query [OPTIONS] paths [HOME]\n"
    "       phoneidx-query --version\n"
    "\n"
    "  find NUMBER  users whose Phone1 or Phone2 has the digits of NUMBER\n"
    "  name NAME    users of that name, whatever the case of A to Z\n"
    "  dups         groups of users that share a phone number, largest first\n"
    "  verify       exit 0 when PHONE.IDX is current, 1 when it is stale\n"
    "  dump         every entry of PHONE.IDX, with the user when the counts agree\n"
    "  paths        where HOME came from and how each file's name is opened here\n"
    "\n"
    "  --csv            comma-separated values with a heading line\n"
    "  --charset CS     how names and phones are stored: cp437 (the default),\n"
    "                   latin1, utf-8, or raw (the bytes as they are)\n"
    "  --last N         find, name, dups: only the N most recently added records\n"
    "\n"
    "HOME is the BBS home directory; without it PROBOARD, then PB, names it.\n"
    "DOS drives X: are the folders named by PHONEIDX_DRIVE_X.\n"
    "Exit status: 0 done, 1 nothing found (find, name), stale (verify) or a path\n"
    "that does not resolve (paths), 2 bad usage, a missing or damaged file, or a\n"
    "file error.\n";

const int kTrouble = 2;

// The variables of the host, with the HOME argument as the command tail.
class ArgumentEnvironment : public Environment {
 public:
  ArgumentEnvironment(Environment& host, std::string tail) : host_(host), tail_(std::move(tail)) {}
  size_t Variable(const char* name, char* out, size_t capacity) override { return host_.Variable(name, out, capacity); }
  size_t CommandTail(char* out, size_t capacity) override {
    memcpy(out, tail_.data(), tail_.size() < capacity ? tail_.size() : capacity);
    return tail_.size();
  }

 private:
  Environment& host_;
  std::string tail_;
};

struct Request {
  bool csv = false;
  Charset charset = Charset::kCp437;
  uint64_t last = 0;
  std::string command, operand, home;
  size_t home_at = 0;  // in the arguments
};

bool Counted(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 12) return false;
  *value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    *value = *value * 10 + static_cast<uint64_t>(c - '0');
  }
  return *value > 0;
}

// "" when the request is good, else what is wrong; `exit_now` for --help
// and --version, which are answered at once.
std::string Parse(const std::vector<std::string>& args, Request* request, QueryHost& host, int* exit_now) {
  bool options_done = false;
  std::vector<std::string> words;
  std::vector<size_t> word_at;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    const bool option = !options_done && arg.size() > 1 && arg[0] == '-';
    if (!option) {
      words.push_back(arg);
      word_at.push_back(k);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h") {
      host.out << kUsage;
      *exit_now = 0;
      return "";
    } else if (arg == "--version") {
      // PHONEIDX_VERSION comes from the build: project(VERSION) in CMake.
      host.out << "phoneidx-query " PHONEIDX_VERSION "\n";
      *exit_now = 0;
      return "";
    } else if (arg == "--csv") {
      request->csv = true;
    } else if (arg == "--charset" || arg == "--last") {
      if (k + 1 >= args.size()) return arg + " needs a value";
      const std::string& value = args[++k];
      if (arg == "--charset" && !CharsetNamed(value, &request->charset))
        return "unknown charset " + Shown(value, Charset::kUtf8) + " (cp437, latin1, utf-8 or raw)";
      if (arg == "--last" && !Counted(value, &request->last))
        return "--last needs a count of records, not " + Shown(value, Charset::kUtf8);
    } else {
      return "unknown option " + Shown(arg, Charset::kUtf8);
    }
  }
  if (words.empty()) return "no command given";
  request->command = words[0];
  const std::string& c = request->command;
  const bool operand = c == "find" || c == "name";
  if (!operand && c != "dups" && c != "verify" && c != "dump" && c != "paths")
    return "unknown command " + Shown(c, Charset::kUtf8);
  if (words.size() < (operand ? 2u : 1u)) return c + (c == "find" ? " needs a NUMBER" : " needs a NAME");
  if (words.size() > (operand ? 3u : 2u)) return "too many arguments";
  if (request->last && c != "find" && c != "name" && c != "dups") return "--last is for find, name and dups";
  if (operand) request->operand = words[1];
  if (words.size() > (operand ? 2u : 1u)) {
    request->home = words.back();
    request->home_at = word_at.back();
  }
  if (c == "find" && DigitsOf(request->operand).empty())
    return "the NUMBER " + Shown(request->operand, Charset::kUtf8) + " has no digits";
  if (c == "name" && request->operand.empty()) return "the NAME is empty";
  // phoneidx splits its command line at blanks; a HOME holding one would
  // name another folder there, so it is refused rather than cut.
  for (unsigned char b : request->home)
    if (b <= 0x20) return "HOME may not hold blanks or control characters; set PROBOARD instead";
  return "";
}

int Answer(const Request& request, QueryHost& host) {
  ArgumentEnvironment environment(host.environment, request.home);
  Output output{host.out, host.err, request.csv, request.charset};
  if (host.answer_is_csv) host.answer_is_csv(request.csv);
  if (request.command == "paths") return ShowPaths(environment, host.files, host.paths, output);

  BbsReader bbs(host.files, request.charset);
  auto trouble = [&](const LoadError& error) {
    host.err << "phoneidx-query: " << error.message << "\n";
    return kTrouble;
  };
  LoadError error = bbs.FindHome(environment);
  if (error.failed) return trouble(error);
  if ((error = bbs.OpenIndex()).failed) return trouble(error);
  LoadError users_error = bbs.OpenUsers();
  if (request.command == "dump") {
    // The index can be shown without the user file; its fields only when
    // the counts agree, since entry k belongs to record k.
    const bool with_users = !users_error.failed && bbs.records() == bbs.entries();
    if (users_error.failed) host.err << "phoneidx-query: warning: " << users_error.message << "\n";
    else if (!with_users) host.err << "phoneidx-query: warning: the record count changed; names are left out\n";
    return DumpIndex(bbs, with_users, output);
  }
  if (users_error.failed) return trouble(users_error);
  if (request.command == "find") return FindNumber(bbs, DigitsOf(request.operand), request.last, output);
  if (request.command == "name") {
    return FindName(bbs, Stored(request.operand, request.charset), request.last, output);
  }
  if (request.command == "dups") return ListDuplicates(bbs, request.last, output);
  return VerifyIndex(bbs, output);
}

}  // namespace

int RunQuery(const std::vector<std::string>& args, QueryHost& host) {
  // No input may end the tool other than with a status of its own.
  try {
    Request request;
    int exit_now = -1;
    // What the sysop typed is read as UTF-8; HOME is a path, and is opened
    // as the host gave it.
    const bool utf8_too = host.utf8_args.size() == args.size();
    const std::string problem = Parse(utf8_too ? host.utf8_args : args, &request, host, &exit_now);
    if (exit_now >= 0) return exit_now;
    if (utf8_too && !request.home.empty()) request.home = args[request.home_at];
    if (!problem.empty()) {
      host.err << "phoneidx-query: " << problem << "\n" << kUsage;
      return kTrouble;
    }
    const int status = Answer(request, host);
    host.out.flush();
    if (!host.out) {
      host.err << "phoneidx-query: cannot write the answer to standard output\n";
      return kTrouble;
    }
    return status;
  } catch (const std::bad_alloc&) {
    host.err << "phoneidx-query: not enough memory for this answer\n";
  } catch (const std::exception& e) {
    host.err << "phoneidx-query: " << e.what() << "\n";
  }
  return kTrouble;
}

}  // namespace phoneidx
