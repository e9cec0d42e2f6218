// Real-mode DOS and BIOS calls through inline assembly. The program is a
// .COM: CS = DS = ES = SS, and every pointer is an offset in that segment.
#ifndef PHONEIDX_HOST_DOS_MACHINE_H
#define PHONEIDX_HOST_DOS_MACHINE_H

#include <stdint.h>

namespace phoneidx {
namespace dos {

struct Regs {
  uint16_t ax, bx, cx, dx, si, di;
  bool carry;
};

// A pointer as the 16-bit offset DOS and the BIOS take.
inline uint16_t Offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

inline uint16_t HighLow(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

inline void Int21(Regs& r) {
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %6"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=qm"(carry)
               :
               : "memory", "cc");
  r.carry = carry != 0;
}

// Some BIOSes change BP in int 10h; it is kept here.
inline void Int10(Regs& r) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
               :
               : "memory", "cc");
}

// int 16h; returns the zero flag (set: no key waiting, for AH = 01h).
inline bool Int16(Regs& r) {
  uint8_t zero;
  asm volatile("int $0x16\n\tsetz %2" : "+a"(r.ax), "+b"(r.bx), "=qm"(zero) : : "memory", "cc");
  return zero != 0;
}

inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovb %%es:(%%bx), %0\n\tpopw %%es"
               : "=q"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

inline uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(PeekByte(segment, offset) | PeekByte(segment, offset + 1) << 8);
}

// An interrupt vector, laid out as a far pointer is in memory (offset
// first), so that assembly can jump through it.
struct Vector {
  uint16_t offset, segment;
};

inline Vector GetVector(uint8_t number) {
  Vector v;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%dx\n\tpopw %%es"
               : "=d"(v.segment), "=b"(v.offset)
               : "a"(HighLow(0x35, number))
               : "memory", "cc");
  return v;
}

inline void SetVector(uint8_t number, Vector v) {
  asm volatile("pushw %%ds\n\tmovw %1, %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(HighLow(0x25, number)), "r"(v.segment), "d"(v.offset)
               : "memory", "cc");
}

inline uint16_t CodeSegment() {
  uint16_t cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  return cs;
}

}  // namespace dos
}  // namespace phoneidx

#endif
