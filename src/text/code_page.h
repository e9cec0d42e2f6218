// The two ways a BBS's names reach a screen: code page 437, the DOS
// machine's own, and UTF-8. Freestanding, for every host.
#ifndef PHONEIDX_TEXT_CODE_PAGE_H
#define PHONEIDX_TEXT_CODE_PAGE_H

#include <stddef.h>
#include <stdint.h>

namespace phoneidx {

// The code points of code page 437's bytes 80h to FFh; below 80h it is ASCII.
extern const uint16_t kCp437High[128];

// The code page 437 byte of a code point; false when it has none.
bool Cp437ByteOf(uint32_t code, uint8_t* byte);
inline uint32_t Cp437Code(uint8_t byte) { return byte < 0x80 ? byte : kCp437High[byte - 0x80]; }

// C0, DEL and C1: the code points a terminal acts on instead of showing.
inline bool IsControlCode(uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// One code point from UTF-8 at `at`: its value and length, or length 0 when
// the bytes there are not a well-formed, shortest, non-surrogate sequence.
struct Decoded {
  uint32_t code;
  size_t length;
};
Decoded DecodeUtf8(const uint8_t* bytes, size_t length, size_t at);
// The UTF-8 bytes of `code` into `out` (room for 4); their count.
size_t EncodeUtf8(uint32_t code, uint8_t* out);

}  // namespace phoneidx

#endif
