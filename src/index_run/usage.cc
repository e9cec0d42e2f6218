/*
 * Answers a request for the version or the usage before the run starts. The command tail is cut
 * down to its first argument, which is compared with the known options; a match is reported line
 * by line, and anything else returns false so that the run goes on.
 */
#include "index_run/usage.h"

#include "bbs_home/bbs_home.h"

namespace phoneidx {
namespace {

// PHONEIDX_VERSION comes from the build: project(VERSION) in CMake.
const char kVersion[] = "phoneidx " PHONEIDX_VERSION;

// Short enough for a DOS screen and for every host; the manual has the rest.
const char* const kUsage[] = {
    "Usage: phoneidx [HOME]",
    "Writes PHONE.IDX, the phone number index that Quilmore reads, from the",
    "CONFIG.PRO and USERS.BBS of the ProBoard BBS whose home directory is HOME.",
    "HOME is the first argument, else PROBOARD, else PB; with none it is asked.",
    nullptr,  // the host's own lines go here
    "  --version   print the version",
    "Exit status: 0 done; 2 to 162 the DOS error number of a failed file step,",
    "also shown as \"Runtime error NNN at SSSS:OOOO.\"; 255 a keyboard break.",
    "A folder named --help is given as ./--help. The manual: phoneidx(1), or",
    "PHONEIDX.DOC on DOS and Windows.",
};
const char* const kPosixLines[] = {
    "A drive X: in a DOS path is the folder named by PHONEIDX_DRIVE_X.",
    "  --help      print this text",
};
const char* const kDosLines[] = {
    "  --help, /?  print this text",
};

// The argument ends by its length, the option by its zero, and both must end together: "--hel"
// stops at k = 5 with 'p' still to come, so it is no match. Case counts too.
bool Is(const char* argument, size_t length, const char* option) {
  size_t k = 0;
  while (k < length && option[k] == argument[k]) ++k;
  return k == length && option[k] == '\0';
}

size_t Length(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

void Say(FailureReport& out, const char* line) { out.ReportLine(line, Length(line)); }

}  // namespace

bool AnswerOption(const Roles& roles, OptionStyle style) {
  char tail[64];
  size_t tail_length = roles.environment.CommandTail(tail, sizeof tail);
  // The reported length can exceed the buffer; only the 64 bytes held here may be read.
  if (tail_length > sizeof tail) tail_length = sizeof tail;
  char argument[16];
  const size_t length = FirstArgument(tail, tail_length, argument, sizeof argument);
  // Must come before the comparisons, which would read past the 16 bytes of argument.
  if (length > sizeof argument) return false;  // longer than any option
  if (Is(argument, length, "--version")) {
    Say(roles.report, kVersion);
    return true;
  }
  // In the POSIX style "/?" falls through as an ordinary argument.
  if (!Is(argument, length, "--help") && !(style == OptionStyle::kDos && Is(argument, length, "/?"))) return false;
  for (const char* line : kUsage) {
    if (line) {
      Say(roles.report, line);
    } else if (style == OptionStyle::kPosix) {
      for (const char* own : kPosixLines) Say(roles.report, own);
    } else {
      for (const char* own : kDosLines) Say(roles.report, own);
    }
  }
  return true;
}

}  // namespace phoneidx
