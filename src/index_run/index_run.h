// The whole run, from the banner to the exit status.
#ifndef PHONEIDX_INDEX_RUN_INDEX_RUN_H
#define PHONEIDX_INDEX_RUN_INDEX_RUN_H

#include <stddef.h>

#include "host/host.h"

namespace phoneidx {

const size_t kMaxBbsHome = 255;

// The BBS home directory. `too_long` marks a value that had more than 255
// characters: rather than cut it and open some other directory's files, the
// run fails with "path not found" at its first open.
struct BbsHome {
  char text[kMaxBbsHome + 2];  // room for the closing backslash and a NUL
  size_t length;
  bool too_long;
};

// The first argument of a DOS command tail: split at every byte up to 0x20,
// no quoting. Returns the argument's full length (0 when there is none) and
// copies at most `capacity` bytes of it.
size_t FirstArgument(const char* tail, size_t tail_length, char* out, size_t capacity);

// Steps 1 to 3 of finding the home directory: "PROBOARD", then "PB", then the
// first argument, which wins over both. Leaves it empty when none gives one.
void HomeFromEnvironment(Host& host, BbsHome* home);

// Appends the closing backslash unless the home directory ends in one.
void CloseHome(BbsHome* home);

// Runs the index and returns the process's exit status: 0, an error number,
// or 255 after a keyboard break.
int RunIndex(Host& host);

}  // namespace phoneidx

#endif
