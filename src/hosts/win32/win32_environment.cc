/*
 * Hands out variables and the command tail as bytes without an ending zero, returning the full
 * length; a result above the capacity means the copy was cut.
 */
#include "hosts/win32/win32_environment.h"

#include <string.h>
#include <windows.h>

#include <vector>

namespace phoneidx {

// The command line after the program's own name, as DOS would give it.
Win32Environment::Win32Environment() {
  const char* line = GetCommandLineA();
  // A quoted name may hold spaces, so it ends at its closing quote: "a b.exe" /x leaves /x with
  // the blank before it.
  if (*line == '"') {
    ++line;
    while (*line && *line != '"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != ' ' && *line != '\t') ++line;
  }
  tail_ = line;
}

size_t Win32Environment::Variable(const char* name, char* out, size_t capacity) {
  char small[512];
  DWORD n = GetEnvironmentVariableA(name, small, sizeof small);
  if (n == 0) return 0;  // unset, or set to nothing
  std::string value;
  // On success n leaves out the ending zero; otherwise it is the size needed, zero included, which
  // sizes the second call.
  if (n < sizeof small) {
    value.assign(small, n);
  } else {
    std::vector<char> big(n);
    DWORD m = GetEnvironmentVariableA(name, big.data(), n);
    if (m == 0 || m >= n) return 0;
    value.assign(big.data(), m);
  }
  memcpy(out, value.data(), value.size() < capacity ? value.size() : capacity);
  return value.size();
}

size_t Win32Environment::CommandTail(char* out, size_t capacity) {
  memcpy(out, tail_.data(), tail_.size() < capacity ? tail_.size() : capacity);
  return tail_.size();
}

}  // namespace phoneidx
