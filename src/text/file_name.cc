/*
 * Copies the directory, then the file name, cutting at kMaxFileName so that the closing NUL always
 * has room.
 */
#include "text/file_name.h"

namespace phoneidx {

void JoinFileName(const char* dir, size_t dir_length, const char* file, FileName* name) {
  size_t n = 0;
  for (size_t k = 0; k < dir_length && n < kMaxFileName; ++k) name->text[n++] = dir[k];
  for (; *file && n < kMaxFileName; ++file) name->text[n++] = *file;
  name->text[n] = '\0';
  name->length = n;
}

}  // namespace phoneidx
