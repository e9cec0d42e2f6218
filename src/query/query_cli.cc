/*
 * Turns the command line into one Request, runs the command it names and returns the exit status.
 * Parse answers help, version and usage errors itself; only its -1 lets Respond go on. Respond
 * serves paths at once, and for the rest finds the home directory and opens PHONE.IDX before
 * AnswerIndex opens the user file. The request holds pointers into the caller's arguments, not
 * copies, so those must outlive the run. Answers and messages go through separate writers, and
 * RunQuery flushes the answer first so that a failed write can still be reported.
 */
#include "query/query_cli.h"

#include "phone_index/key_checksum.h"
#include "query/bbs_reader.h"
#include "query/commands.h"
#include "query/dups.h"
#include "query/writer.h"

namespace phoneidx {
namespace {

// PrintUsage puts the program's name before each of these lines, so each starts with a blank. Each
// must also end in a newline, since the copying loop there stops at nothing else.
const char kUsage[] =
    " [OPTIONS] find NUMBER [HOME]\n"
    " [OPTIONS] name NAME [HOME]\n"
    " [OPTIONS] dups [HOME]\n"
    " [OPTIONS] verify [HOME]\n"
    " [OPTIONS] dump [HOME]\n"
    " [OPTIONS] paths [HOME]\n"
    " --version\n";
const char kCommands[] =
    "\n"
    "  find NUMBER  users whose Phone1 or Phone2 has the digits of NUMBER\n"
    "  name NAME    users of that name, whatever the case of A to Z\n"
    "  dups         groups of users that share a phone number, largest first\n"
    "  verify       exit 0 when PHONE.IDX is current, 1 when it is stale or\n"
    "               being written\n"
    "  dump         every entry of PHONE.IDX, with the user when the counts agree\n"
    "  paths        where HOME came from and how each file's name is opened here\n"
    "\n"
    "  --csv            comma-separated values with a heading line\n"
    "  --charset CS     how names and phones are stored: cp437 (the default),\n"
    "                   latin1, utf-8, or raw (the bytes as they are)\n"
    "  --last N         find, name, dups: only the N most recently added records\n"
    "\n"
    "HOME is the BBS home directory; without it PROBOARD, then PB, names it.\n"
    "A NAME with blanks is quoted. DOS drives X: on POSIX are the folders named\n"
    "by PHONEIDX_DRIVE_X.\n"
    "Exit status: 0 done, 1 nothing found (find, name), stale or being written\n"
    "(verify) or a path that does not resolve (paths), 2 bad usage, a missing\n"
    "or damaged file, or a file error.\n";

// The loop ends at the first difference or at the end of `a`, so neither text is read past its
// end. The last comparison is then true only when both ended together: "dump" against "dumps"
// compares a zero with 's' and fails.
bool Same(const char* a, const char* b) {
  size_t k = 0;
  for (; a[k] && a[k] == b[k]; ++k) {
  }
  return a[k] == b[k];
}

// The variables of the host, with the HOME argument as the command tail.
class ArgumentEnvironment : public Environment {
 public:
  // Keeps the host by reference and the tail by pointer, so both must outlive this object.
  ArgumentEnvironment(Environment& host, const char* tail) : host_(host), tail_(tail) {}
  size_t Variable(const char* name, char* out, size_t capacity) override { return host_.Variable(name, out, capacity); }
  // Returns the full length even when less was copied, and adds no ending zero. A tail of 300
  // characters with room for 255 copies 255 and returns 300, which shows the caller that it was
  // cut.
  size_t CommandTail(char* out, size_t capacity) override {
    const size_t n = TextLength(tail_);
    for (size_t k = 0; k < n && k < capacity; ++k) out[k] = tail_[k];
    return n;
  }

 private:
  Environment& host_;
  const char* tail_;
};

// The defaults stand for options and words that were not given. A `last` of 0 can only mean that
// --last was absent, because Counted refuses 0. `operand` stays null except for find and name.
struct Request {
  bool csv = false;
  Charset charset = Charset::kCp437;
  uint64_t last = 0;
  const char* command = nullptr;
  const char* operand = nullptr;
  const char* home = "";
};

// The match is exact in case, and an unknown name leaves *charset as it was.
bool CharsetNamed(const char* name, Charset* charset) {
  if (Same(name, "cp437")) *charset = Charset::kCp437;
  else if (Same(name, "latin1")) *charset = Charset::kLatin1;
  else if (Same(name, "utf-8") || Same(name, "utf8")) *charset = Charset::kUtf8;
  else if (Same(name, "raw")) *charset = Charset::kRaw;
  else return false;
  return true;
}

// Accepts decimal digits only, and refuses an empty text and zero. *value is overwritten even when
// the result is false, so it counts only after true.
bool Counted(const char* text, uint64_t* value) {
  *value = 0;
  size_t n = 0;
  for (; text[n]; ++n) {
    // Twelve digits at most keep the value below 10^12, so the multiplication cannot overflow 64
    // bits. Leading zeros use up the same room: "007" gives 7, but thirteen digits are refused
    // even if most are zeros.
    if (text[n] < '0' || text[n] > '9' || n >= 12) return false;
    *value = *value * 10 + static_cast<uint64_t>(text[n] - '0');
  }
  return n > 0 && *value > 0;
}

bool HasDigits(const char* text) {
  for (; *text; ++text)
    if (*text >= '0' && *text <= '9') return true;
  return false;
}

// A usage error: one line saying what is wrong, and where help is.
class Usage {
 public:
  Usage(Writer& err, const char* program) : err_(err), program_(program) {}
  // Returns the exit status, so that Parse can report and leave in one statement. What the user
  // typed goes through Typed, apart from the program's own text.
  int operator()(const char* problem, const char* typed = nullptr, const char* after = "") {
    err_.Text("phoneidx-query: ").Text(problem);
    if (typed) err_.Typed(typed);
    err_.Text(after).EndLine();
    err_.Text("Try '").Text(program_).Text(" --help'.").EndLine();
    return kQueryTrouble;
  }

 private:
  Writer& err_;
  const char* program_;
};

void PrintUsage(Writer& out, const char* program) {
  const char* line = kUsage;
  for (bool first = true; *line; first = false) {
    // Both prefixes are seven characters wide, so the program's name lines up under itself.
    out.Text(first ? "usage: " : "       ").Text(program);
    for (; *line != '\n'; ++line) out.Put(*line);
    out.EndLine();
    ++line;
  }
  out.Text(kCommands);
}

// -1 when the request is good, else the exit status (help and the version
// are answered here).
int Parse(const char* const* args, size_t count, const char* const* home_args, QueryRoles& roles, Writer& out,
          Writer& err, Request* request) {
  Usage usage(err, roles.program);
  bool options_done = false;
  const char* words[3];
  // Room for the longest request: command, operand and HOME. HOME can only be the last word, so
  // `home_at` keeps the place in `args` of the latest word. In "find 555 --csv C:\PB" the words
  // are three but `home_at` is 3, not 2, because options count as places too.
  size_t word_count = 0, home_at = 0;
  for (size_t k = 0; k < count; ++k) {
    const char* arg = args[k];
    // A single "-" is a word, and so is a later argument that begins with a dash once "--" was
    // seen.
    const bool option = !options_done && arg[0] == '-' && arg[1] != '\0';
    if (!option && !Same(arg, "/?")) {
      if (word_count == 3) return usage("too many arguments");
      home_at = k;
      words[word_count++] = arg;
    } else if (Same(arg, "--")) {
      options_done = true;
    } else if (Same(arg, "--help") || Same(arg, "-h") || Same(arg, "/?")) {
      PrintUsage(out, roles.program);
      return 0;
    } else if (Same(arg, "--version")) {
      // PHONEIDX_VERSION comes from the build: project(VERSION) in CMake.
      out.Text("phoneidx-query " PHONEIDX_VERSION).EndLine();
      return 0;
    } else if (Same(arg, "--csv")) {
      request->csv = true;
    } else if (Same(arg, "--charset") || Same(arg, "--last")) {
      if (k + 1 >= count) return usage(arg, nullptr, " needs a value");
      // Moving `k` on takes the value out of the loop, so it is never counted as a word or read as
      // an option, even if it begins with a dash. When an option is repeated, the later value
      // holds.
      const char* value = args[++k];
      if (Same(arg, "--charset") && !CharsetNamed(value, &request->charset))
        return usage("unknown charset ", value, " (cp437, latin1, utf-8 or raw)");
      if (Same(arg, "--last") && !Counted(value, &request->last))
        return usage("--last needs a count of records, not ", value);
    } else {
      return usage("unknown option ", arg);
    }
  }
  if (word_count == 0) return usage("no command given");
  const char* c = request->command = words[0];
  const bool operand = Same(c, "find") || Same(c, "name");
  if (!operand && !Same(c, "dups") && !Same(c, "verify") && !Same(c, "dump") && !Same(c, "paths"))
    return usage("unknown command ", c);
  // find and name need two words and may have three; the other commands need one and may have two.
  // So "dups C:\PB x" passes the limit of three in the loop and is refused by the next test.
  if (word_count < (operand ? 2u : 1u)) return usage(Same(c, "find") ? "find needs a NUMBER" : "name needs a NAME");
  if (word_count > (operand ? 3u : 2u)) return usage("too many arguments");
  if (request->last && !operand && !Same(c, "dups")) return usage("--last is for find, name and dups");
  if (operand) request->operand = words[1];
  // HOME is a path: opened as the host gave it.
  if (word_count > (operand ? 2u : 1u)) request->home = (home_args ? home_args : args)[home_at];
  if (Same(c, "find") && !HasDigits(request->operand)) return usage("the NUMBER ", request->operand, " has no digits");
  if (Same(c, "name") && request->operand[0] == '\0') return usage("the NAME is empty");
  // phoneidx splits its command line at blanks; a HOME holding one would
  // name another folder there, so it is refused rather than cut.
  for (const char* h = request->home; *h; ++h)
    if (static_cast<unsigned char>(*h) <= 0x20)
      return usage("HOME may not hold blanks or control characters; set PROBOARD instead");
  return -1;
}

// Expects the index to be open already. dump comes first because it can do without the user file;
// the other commands end here when that file cannot be opened.
int AnswerIndex(const Request& request, BbsReader& bbs, Answer& answer, Writer& err, ShownText& shown) {
  const char* c = request.command;
  if (Same(c, "dump")) {
    // The index can be shown without the user file; its fields only when
    // the counts agree, since entry k belongs to record k.
    const bool users = bbs.OpenUsers(true);
    const bool with_users = users && bbs.records() == bbs.entries();
    if (users && !with_users) err.Text("phoneidx-query: warning: the record count changed; names are left out").EndLine();
    return DumpIndex(bbs, with_users, answer);
  }
  if (!bbs.OpenUsers(false)) return kQueryTrouble;
  if (Same(c, "verify")) {
    // verify hands over the answer's own writer and returns the result as its exit status. The
    // later comparison, for find, name and dups, writes to `err` instead, which keeps its words
    // out of the answer, and only kQueryTrouble stops those commands: a stale index is still
    // searched.
    const int status = CompareIndex(bbs, answer.out, false);
    if (status == 0) answer.out.Text("PHONE.IDX is current: ").Decimal(bbs.records()).Text(" records.").EndLine();
    return status;
  }
  // Answers are only as good as the index: say so when it is not current.
  if (CompareIndex(bbs, err, true) == kQueryTrouble) return kQueryTrouble;
  // Set once the user file is open and before any of the three commands that --last applies to;
  // until then it is the 0 given by Respond.
  answer.first = FirstOfLast(bbs, request.last);
  if (Same(c, "dups")) return ListDuplicates(bbs, answer, err);
  const uint8_t* operand = reinterpret_cast<const uint8_t*>(request.operand);
  if (Same(c, "find")) {
    uint8_t digits[255];
    return FindNumber(bbs, digits, DigitsOf(operand, TextLength(request.operand), digits), answer, err);
  }
  uint8_t name[255];
  size_t length = 0;
  const bool stored = shown.Store(operand, TextLength(request.operand), request.charset, name, sizeof name, &length);
  // When Store fails, FindName gets null instead of the bytes, and still has the operand as it was
  // typed.
  return FindName(bbs, stored ? name : nullptr, length, request.operand, answer, err);
}

int Respond(const Request& request, QueryRoles& roles, Writer& out, Writer& err) {
  ArgumentEnvironment environment(roles.environment, request.home);
  // The sink is told the format before the command writes any of its answer.
  roles.out.AnswerIsCsv(request.csv);
  if (Same(request.command, "paths")) return ShowPaths(environment, roles.files, roles.paths, request.charset, out);
  BbsReader bbs(roles.files, err, request.charset);
  if (!bbs.FindHome(environment)) return kQueryTrouble;
  // A run of phoneidx that holds PHONE.IDX is still writing it: neither
  // stale nor damaged yet.
  if (Same(request.command, "verify") && roles.locks.BeingWritten(bbs.index_name().text)) {
    out.Text("PHONE.IDX is being written by a run of phoneidx; verify it once the run is done.").EndLine();
    return 1;
  }
  if (!bbs.OpenIndex()) return kQueryTrouble;
  Answer answer{out, request.csv, 0};
  return AnswerIndex(request, bbs, answer, err, roles.shown);
}

}  // namespace

int RunQuery(const char* const* args, size_t count, const char* const* home_args, QueryRoles& roles) {
  Writer out(roles.out, roles.shown), err(roles.err, roles.shown);
  Request request;
  int status = Parse(args, count, home_args, roles, out, err, &request);
  if (status < 0) status = Respond(request, roles, out, err);
  out.Flush();
  // Asked only after the flush, since text may wait in the writer until then. A failure replaces a
  // status of 0 or 1, so that a script does not take a cut answer for a whole one. `err` is
  // flushed last because this message may still be added to it.
  if (!roles.out.Flushed()) {
    err.Text("phoneidx-query: cannot write the answer to standard output").EndLine();
    status = kQueryTrouble;
  }
  err.Flush();
  return status;
}

}  // namespace phoneidx
