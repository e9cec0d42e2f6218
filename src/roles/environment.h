// The process's environment variables and command line.
#ifndef PHONEIDX_ROLES_ENVIRONMENT_H
#define PHONEIDX_ROLES_ENVIRONMENT_H

#include <stddef.h>

namespace phoneidx {

class Environment {
 public:
  // Copies at most `capacity` bytes of the variable's value into `out` and
  // returns the value's full length; an unset variable has length 0.
  virtual size_t Variable(const char* name, char* out, size_t capacity) = 0;
  // The command tail as DOS would see it (the arguments joined by blanks);
  // copies at most `capacity` bytes and returns the full length.
  virtual size_t CommandTail(char* out, size_t capacity) = 0;

 protected:
  ~Environment() {}
};

}  // namespace phoneidx

#endif
