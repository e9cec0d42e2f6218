// SCRDUMP FILE: the text screen, row by row without trailing blanks, then
// a line "CURSOR row column" (counted from 1).
#include "dos_tool.h"

// Gathers the dump in one buffer from BIOS data and video memory, then returns WriteFile's result.
extern "C" int dos_main() {
  using namespace dos_tool;
  using phoneidx::dos::PeekByte;
  Words w = SplitTail();
  if (w.count < 1) return 1;
  const uint16_t columns = PeekByte(0x40, 0x4A);
  const uint8_t last_row = PeekByte(0x40, 0x84);
  // A stored last row below 24, such as 0, means 25 rows.
  const uint16_t rows = last_row >= 24 ? last_row + 1 : 25;
  static char text[60 * 90];
  size_t n = 0;
  for (uint16_t row = 0; row < rows; ++row) {
    // Trimming stops at this mark, so a blank row keeps the previous row's line break.
    size_t start = n;
    // Each cell is two bytes, character first: with 80 columns, row 1 starts at offset 160.
    for (uint16_t col = 0; col < columns; ++col)
      text[n++] = static_cast<char>(PeekByte(0xB800, static_cast<uint16_t>((row * columns + col) * 2)));
    while (n > start && text[n - 1] == ' ') --n;
    text[n++] = '\r';
    text[n++] = '\n';
  }
  Regs r = {0x0300, 0, 0, 0, 0, 0, false};
  phoneidx::dos::Int10(r);
  const char cursor[] = "CURSOR ";
  for (const char* c = cursor; *c; ++c) text[n++] = *c;
  // DH and DL count from zero: 0305h gives "4 6".
  n += Decimal((r.dx >> 8) + 1u, text + n);
  text[n++] = ' ';
  n += Decimal((r.dx & 0xFF) + 1u, text + n);
  text[n++] = '\r';
  text[n++] = '\n';
  return WriteFile(w.word[0], text, n);
}
