// The process's variables and the command line after the program's name.
#ifndef PHONEIDX_HOSTS_WIN32_WIN32_ENVIRONMENT_H
#define PHONEIDX_HOSTS_WIN32_WIN32_ENVIRONMENT_H

#include <string>

#include "roles/environment.h"

namespace phoneidx {

class Win32Environment : public Environment {
 public:
  Win32Environment();

  size_t Variable(const char* name, char* out, size_t capacity) override;
  size_t CommandTail(char* out, size_t capacity) override;

 private:
  std::string tail_;
};

}  // namespace phoneidx

#endif
