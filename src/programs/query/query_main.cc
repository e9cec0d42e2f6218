// phoneidx-query: answers from PHONE.IDX for the sysop. It only reads:
// CONFIG.PRO, USERS.BBS and PHONE.IDX are opened for reading and nothing is
// ever written or created.
#include <iostream>
#include <string>
#include <vector>

#include "hosts/posix/posix_environment.h"
#include "hosts/posix/posix_files.h"
#include "hosts/posix/standard_descriptors.h"
#include "query/commands.h"
#include "query/snapshot.h"

namespace {

const char kUsage[] =
    "usage: phoneidx-query [--csv] find NUMBER [HOME]\n"
    "       phoneidx-query [--csv] dups [HOME]\n"
    "       phoneidx-query verify [HOME]\n"
    "       phoneidx-query [--csv] dump [HOME]\n"
    "       phoneidx-query --version\n"
    "\n"
    "  find NUMBER  users whose Phone1 or Phone2 has the digits of NUMBER\n"
    "  dups         groups of users that share a phone number, largest first\n"
    "  verify       exit 0 when PHONE.IDX is current, 1 when it is stale\n"
    "  dump         every entry of PHONE.IDX, with the user when the counts agree\n"
    "\n"
    "HOME is the BBS home directory; without it PROBOARD, then PB, names it.\n"
    "DOS drives X: are the folders named by PHONEIDX_DRIVE_X.\n"
    "--csv prints comma-separated values with a heading line.\n"
    "Exit status: 0 done, 1 nothing found (find) or stale (verify), 2 bad usage,\n"
    "a missing or damaged file, or a file error.\n";

const int kTrouble = 2;

// Prints to standard error, so that the answer's stream gets none of it, and returns the status
// for main to pass on.
int Usage(const std::string& problem) {
  std::cerr << "phoneidx-query: " << problem << "\n" << kUsage;
  return kTrouble;
}

int Trouble(const std::string& message) {
  std::cerr << "phoneidx-query: " << message << "\n";
  return kTrouble;
}

}  // namespace

int main(int argc, char** argv) {
  phoneidx::ClaimStandardDescriptors();  // before anything is opened or printed
  bool csv = false;
  // Once "--" has been seen every argument is a word, so a NUMBER or HOME that begins with a dash
  // can still be given.
  bool options_done = false;
  std::vector<std::string> words;
  for (int k = 1; k < argc; ++k) {
    std::string arg = argv[k];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      // Answers at once without looking at the arguments after it; an unknown option before it has
      // already ended the run.
      std::cout << kUsage;
      return 0;
    } else if (!options_done && arg == "--version") {
      // PHONEIDX_VERSION comes from the build: project(VERSION) in CMake.
      std::cout << "phoneidx-query " PHONEIDX_VERSION "\n";
      return 0;
    } else if (!options_done && arg == "--csv") {
      // Taken on either side of the command: "dups --csv" is the same as "--csv dups".
      csv = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      words.push_back(arg);
    }
  }
  if (words.empty()) return Usage("no command given");
  const std::string command = words[0];
  // Both the least number of words and the place of HOME. For find, words[1] is the NUMBER and
  // words[2] the HOME, so 2; for the others HOME is words[1], so 1. One word beyond this is the
  // most allowed.
  size_t needed = command == "find" ? 2 : 1;
  if (command != "find" && command != "dups" && command != "verify" && command != "dump")
    return Usage("unknown command " + command);
  // Only find can fail here, because words is not empty and the other commands need just their own
  // name.
  if (words.size() < needed) return Usage("find needs a NUMBER");
  if (words.size() > needed + 1) return Usage("too many arguments");
  std::string digits;
  if (command == "find") {
    // Without this check a NUMBER such as "abc" would leave no digits, and the key of no digits is
    // kKeyStart, the same as that of a blank phone.
    digits = phoneidx::DigitsOf(words[1]);
    if (digits.empty()) return Usage("the NUMBER " + words[1] + " has no digits");
  }
  std::string home_argument = words.size() > needed ? words[needed] : "";
  // phoneidx splits its command line at blanks; a HOME holding one would
  // name another folder there, so it is refused rather than cut.
  for (unsigned char c : home_argument)
    if (c <= 0x20) return Usage("HOME may not hold blanks or control characters; set PROBOARD instead");

  phoneidx::PosixEnvironment environment(home_argument);
  phoneidx::PosixFiles files(phoneidx::FileAccess::kReadOnly);
  phoneidx::Snapshot snapshot;
  // The home comes first: it is stored in the snapshot that both loads are then given.
  phoneidx::LoadError error = phoneidx::FindHome(environment, &snapshot.home);
  if (error.failed) return Trouble(error.message);
  error = phoneidx::LoadIndex(files, &snapshot);
  if (error.failed) return Trouble(error.message);
  // Kept rather than returned at once, because dump can answer from the index alone; the other
  // commands stop on it below.
  phoneidx::LoadError users_error = phoneidx::LoadUsers(files, &snapshot);

  phoneidx::Output output{std::cout, std::cerr, csv};
  int status;
  if (command == "dump") {
    // The index can be shown without the user file; its fields only when
    // the counts agree, since entry k belongs to record k.
    bool with_users = !users_error.failed && snapshot.users.size() == snapshot.index.size();
    // Warnings only: the dump still follows and sets the status. They go to standard error, so
    // they never mix with CSV rows on standard output.
    if (users_error.failed) std::cerr << "phoneidx-query: warning: " << users_error.message << "\n";
    else if (!with_users) std::cerr << "phoneidx-query: warning: the record count changed; names are left out\n";
    status = phoneidx::DumpIndex(snapshot, with_users, output);
  } else if (users_error.failed) {
    return Trouble(users_error.message);
  } else if (command == "find") {
    status = phoneidx::FindNumber(snapshot, digits, output);
  } else if (command == "dups") {
    status = phoneidx::ListDuplicates(snapshot, output);
  } else {
    status = phoneidx::VerifyIndex(snapshot, output);
  }
  // Buffered output may fail only when it is flushed, on a full disk for example, so the stream is
  // tested after this. A failure there replaces the command's own status: a find that had matches
  // still ends with 2.
  std::cout.flush();
  if (!std::cout) return Trouble("cannot write the answer to standard output");
  return status;
}
