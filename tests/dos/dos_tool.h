// Small pieces shared by the DOS helper programs of the tests.
#ifndef PHONEIDX_TESTS_DOS_DOS_TOOL_H
#define PHONEIDX_TESTS_DOS_DOS_TOOL_H

#include <stddef.h>
#include <stdint.h>

#include "hosts/dos/machine.h"

namespace dos_tool {

using phoneidx::dos::Regs;

using phoneidx::dos::Offset;

// The command tail's first words, NUL-terminated, and what follows the
// second word as typed (the tail to hand on to a program run).
struct Words {
  char store[160];
  const char* word[4];
  int count;
  char rest[128];
  size_t rest_length;
};

// `skip` words (options) are passed over first.
inline Words SplitTail(int skip = 0) {
  Words w;
  w.count = 0;
  w.rest_length = 0;
  const volatile uint8_t* tail = reinterpret_cast<const volatile uint8_t*>(0x80);
  const size_t length = tail[0];
  size_t at = 0, stored = 0;
  for (; skip > 0; --skip) {
    while (at < length && tail[1 + at] <= 0x20) ++at;
    while (at < length && tail[1 + at] > 0x20) ++at;
  }
  while (w.count < 4) {
    while (at < length && tail[1 + at] <= 0x20) ++at;
    if (at >= length) break;
    w.word[w.count++] = w.store + stored;
    while (at < length && tail[1 + at] > 0x20) w.store[stored++] = static_cast<char>(tail[1 + at++]);
    w.store[stored++] = '\0';
    if (w.count == 2) {
      for (size_t k = at; k < length; ++k) w.rest[w.rest_length++] = static_cast<char>(tail[1 + k]);
      break;
    }
  }
  return w;
}

inline int WriteFile(const char* name, const char* data, size_t size) {
  Regs r = {0x3C00, 0, 0, Offset(name), 0, 0, false};
  phoneidx::dos::Int21(r);
  if (r.carry) return r.ax;
  uint16_t handle = r.ax;
  r = Regs{0x4000, handle, static_cast<uint16_t>(size), Offset(data), 0, 0, false};
  phoneidx::dos::Int21(r);
  r = Regs{0x3E00, handle, 0, 0, 0, 0, false};
  phoneidx::dos::Int21(r);
  return 0;
}

inline size_t Decimal(unsigned value, char* out) {
  char digits[6];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  for (size_t k = 0; k < n; ++k) out[k] = digits[n - 1 - k];
  return n;
}

}  // namespace dos_tool

#endif
