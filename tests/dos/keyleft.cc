// KEYLEFT FILE: takes the keys still waiting at the keyboard (int 16h), as
// the next program would get them, and writes how many there were to FILE.
#include "dos_tool.h"

extern "C" int dos_main() {
  using namespace dos_tool;
  Words w = SplitTail();
  if (w.count < 1) return 1;
  unsigned count = 0;
  for (; count < 1000; ++count) {
    Regs r = {0x0100, 0, 0, 0, 0, 0, false};
    if (phoneidx::dos::Int16(r)) break;  // none waiting
    r = Regs{0x0000, 0, 0, 0, 0, 0, false};
    phoneidx::dos::Int16(r);
  }
  char text[8];
  size_t n = Decimal(count, text);
  return WriteFile(w.word[0], text, n);
}
