/*
 * Hands out variables and the joined arguments as raw bytes: at most `capacity` are copied, with
 * no closing zero, and the full length is returned, so a larger result means a cut.
 */
#include "hosts/posix/posix_environment.h"

#include <stdlib.h>
#include <string.h>

namespace phoneidx {

PosixEnvironment::PosixEnvironment(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    if (k > 1) tail_ += ' ';
    tail_ += argv[k];
  }
}

size_t PosixEnvironment::Variable(const char* name, char* out, size_t capacity) {
  const char* value = getenv(name);
  // An unset variable and an empty one both give 0.
  if (value == nullptr) return 0;
  size_t length = strlen(value);
  memcpy(out, value, length < capacity ? length : capacity);
  return length;
}

size_t PosixEnvironment::CommandTail(char* out, size_t capacity) {
  memcpy(out, tail_.data(), tail_.size() < capacity ? tail_.size() : capacity);
  return tail_.size();
}

}  // namespace phoneidx
