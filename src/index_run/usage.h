// What a first argument may ask of the program itself: its usage or its
// version. Every other first argument is HOME, as it always was.
#ifndef PHONEIDX_INDEX_RUN_USAGE_H
#define PHONEIDX_INDEX_RUN_USAGE_H

#include "roles/roles.h"

namespace phoneidx {

// How the host's own programs spell a request for help: POSIX programs take
// --help; on DOS and Windows /? means the same.
enum class OptionStyle { kPosix, kDos };

// When the first argument is --help (or /? in the DOS style) or --version,
// writes the answer on standard output and returns true: the program then
// ends with status 0, having opened no file.
bool AnswerOption(const Roles& roles, OptionStyle style);

}  // namespace phoneidx

#endif
