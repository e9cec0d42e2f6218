/*
 * Measures text by decoding one character at a time and asking the C library's wcwidth, whose
 * answer follows the current locale.
 */
#include "display/utf8.h"

#include <wchar.h>

namespace phoneidx {

size_t Utf8Continuations(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

size_t DisplayWidth(const uint8_t* bytes, size_t length, bool utf8) {
  if (!utf8) return length;
  size_t columns = 0;
  size_t at = 0;
  while (at < length) {
    size_t more = Utf8Continuations(bytes[at]);
    bool whole = more > 0 && at + more < length;
    // Keeps the lead byte's payload bits: the mask is 1Fh, 0Fh or 07h for one, two or three
    // following bytes.
    uint32_t code = bytes[at] & (0x3Fu >> more);
    for (size_t k = 1; whole && k <= more; ++k) {
      whole = (bytes[at + k] & 0xC0) == 0x80;
      code = (code << 6) | (bytes[at + k] & 0x3Fu);
    }
    if (!whole) {  // ASCII, or a byte the terminal shows as one replacement mark
      columns += 1;
      at += 1;
      continue;
    }
    int w = wcwidth(static_cast<wchar_t>(code));
    // wcwidth gives -1 for a character it cannot print; that must not reach the unsigned sum.
    columns += w < 0 ? 1 : static_cast<size_t>(w);
    at += more + 1;
  }
  return columns;
}

}  // namespace phoneidx
