// A directory string joined with a DOS file name, in a fixed buffer.
#ifndef PHONEIDX_TEXT_FILE_NAME_H
#define PHONEIDX_TEXT_FILE_NAME_H

#include <stddef.h>

namespace phoneidx {

// Room for a home directory of 255 characters, the backslash the run adds,
// and the longest file name, "CONFIG.PRO".
const size_t kMaxFileName = 255 + 1 + 10;

struct FileName {
  char text[kMaxFileName + 1];
  size_t length;
};

// Sets `name` to `dir` (of `dir_length` bytes) followed by `file`. Both
// parts are bounded by their callers, so the result always fits.
void JoinFileName(const char* dir, size_t dir_length, const char* file, FileName* name);

}  // namespace phoneidx

#endif
