// Where the BBS home directory comes from: "PROBOARD", then "PB", then the
// first argument of the command line, which wins over both.
#ifndef PHONEIDX_BBS_HOME_BBS_HOME_H
#define PHONEIDX_BBS_HOME_BBS_HOME_H

#include <stddef.h>

#include "roles/environment.h"

namespace phoneidx {

const size_t kMaxBbsHome = 255;

// The BBS home directory. `too_long` marks a value that had more than 255
// characters: rather than cut it and open some other directory's files, the
// run fails with "path not found" at its first open.
// Where the home directory was found, for a sysop who asks.
enum class HomeSource { kNone, kProboard, kPb, kArgument };

struct BbsHome {
  char text[kMaxBbsHome + 2];  // room for the closing backslash and a NUL
  size_t length;
  bool too_long;
  HomeSource source;  // set by HomeFromEnvironment
};

// The first argument of a DOS command tail: split at every byte up to 0x20,
// no quoting. Returns the argument's full length (0 when there is none) and
// copies at most `capacity` bytes of it; `end`, when given, is where it ends
// in the tail.
size_t FirstArgument(const char* tail, size_t tail_length, char* out, size_t capacity, size_t* end = nullptr);

// Takes `full_length` bytes of `value` as the home directory (marked too long
// beyond 255).
void SetHome(BbsHome* home, const char* value, size_t full_length);

// The home directory from the variables and the command line; empty when
// none gives one.
void HomeFromEnvironment(Environment& environment, BbsHome* home);

// Appends the closing backslash unless the home directory ends in one.
void CloseHome(BbsHome* home);

}  // namespace phoneidx

#endif
