// RUNRC [/C] RCFILE PROGRAM [ARGUMENTS]: runs PROGRAM with the arguments as
// its command tail and writes its exit status, in decimal, to RCFILE. With
// /C, PROGRAM starts with standard output closed, as a careless parent may
// leave it.
#include "dos_tool.h"

extern "C" uint16_t dos_exec(const char* program, void* block);

namespace {

struct ExecBlock {
  uint16_t environment;  // 0: the caller's
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
} __attribute__((packed));

}  // namespace

extern "C" int dos_main() {
  using namespace dos_tool;
  // Words point into their own store, so the words are split once, as the
  // option says.
  const Words first = SplitTail();
  const bool close_output = first.count > 0 && first.word[0][0] == '/' && (first.word[0][1] | 0x20) == 'c';
  Words w = SplitTail(close_output ? 1 : 0);
  if (w.count < 2) return 1;
  // A .COM holds all memory; give back all but its own 64 KiB.
  Regs r = {0x4A00, 0x1000, 0, 0, 0, 0, false};
  asm volatile("" ::: "memory");
  {
    uint16_t psp;
    asm volatile("movw %%cs, %0" : "=r"(psp));
    asm volatile("pushw %%es\n\tmovw %2, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(r.ax), "+b"(r.bx)
                 : "r"(psp)
                 : "memory", "cc");
  }
  static char tail[130];
  static uint8_t fcb[2][37];
  size_t n = w.rest_length > 126 ? 126 : w.rest_length;
  tail[0] = static_cast<char>(n);
  for (size_t k = 0; k < n; ++k) tail[1 + k] = w.rest[k];
  tail[1 + n] = '\r';
  uint16_t segment;
  asm volatile("movw %%cs, %0" : "=r"(segment));
  ExecBlock block = {0, Offset(tail), segment, Offset(fcb[0]), segment, Offset(fcb[1]), segment};
  if (close_output) {
    r = Regs{0x3E00, 1, 0, 0, 0, 0, false};
    phoneidx::dos::Int21(r);
  }
  uint16_t error = dos_exec(w.word[1], &block);
  char text[8];
  size_t length;
  if (error) {
    text[0] = 'E';
    length = 1 + Decimal(error, text + 1);
  } else {
    r = Regs{0x4D00, 0, 0, 0, 0, 0, false};
    phoneidx::dos::Int21(r);
    length = Decimal(r.ax & 0xFF, text);
  }
  return WriteFile(w.word[0], text, length);
}
