// The process's variables, and a command tail given by the program.
#ifndef PHONEIDX_HOSTS_POSIX_POSIX_ENVIRONMENT_H
#define PHONEIDX_HOSTS_POSIX_POSIX_ENVIRONMENT_H

#include <string>

#include "roles/environment.h"

namespace phoneidx {

class PosixEnvironment : public Environment {
 public:
  explicit PosixEnvironment(std::string tail) : tail_(std::move(tail)) {}
  // The arguments after the program's name, joined by blanks as DOS has them.
  PosixEnvironment(int argc, char** argv);

  size_t Variable(const char* name, char* out, size_t capacity) override;
  size_t CommandTail(char* out, size_t capacity) override;

 private:
  std::string tail_;
};

}  // namespace phoneidx

#endif
