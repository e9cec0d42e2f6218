// A .COM's stack shares its one segment with the program's data and grows
// down towards it; PHONEQRY's tables leave it only a few KiB. The room
// between is painted at the start, and a run whose stack came within
// kStackGuard bytes of the data is told of at the end: otherwise a stack
// that ran into the tables would go unseen, by tests too.
#ifndef PHONEIDX_HOSTS_DOS_STACK_GUARD_H
#define PHONEIDX_HOSTS_DOS_STACK_GUARD_H

#include <stddef.h>
#include <stdint.h>

extern "C" uint8_t __bss_end[];  // from dos.ld: the end of the program's data

namespace phoneidx {
namespace dos {

const size_t kStackGuard = 256;
const uint8_t kStackPaint = 0xA5;

// Call first of all, while the stack is shallow.
inline void PaintStackRoom() {
  uint16_t sp;
  __asm__ volatile("movw %%sp, %0" : "=r"(sp));
  const uintptr_t top = static_cast<uintptr_t>(sp) - 128;  // this frame and the calls below it
  for (uint8_t* p = __bss_end; reinterpret_cast<uintptr_t>(p) < top; ++p) *p = kStackPaint;
}

inline bool StackGuardIntact() {
  for (size_t k = 0; k < kStackGuard; ++k)
    if (__bss_end[k] != kStackPaint) return false;
  return true;
}

}  // namespace dos
}  // namespace phoneidx

#endif
