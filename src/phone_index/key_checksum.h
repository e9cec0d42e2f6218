// The keys of PHONE.IDX: a CRC-32 (reflected, register started at all ones,
// not inverted at the end) over upper-cased names and phone digits. This is
// the definition: one table and a loop of one step per byte, as zlib keeps
// it. key_words.h takes the same keys a 64-bit word at a time.
#ifndef PHONEIDX_PHONE_INDEX_KEY_CHECKSUM_H
#define PHONEIDX_PHONE_INDEX_KEY_CHECKSUM_H

#include <stddef.h>
#include <stdint.h>

namespace phoneidx {

// IEEE 802.3's polynomial, reflected: every table of the keys is made from it.
const uint32_t kKeyPolynomial = 0xEDB88320u;
const uint32_t kKeyStart = 0xFFFFFFFFu;

// The standard CRC-32 table, made by the compiler (no start-up code needed).
struct CrcTableType {
  uint32_t entry[256];
  constexpr uint32_t operator[](size_t n) const { return entry[n]; }
};

constexpr CrcTableType MakeCrcTable() {
  CrcTableType table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ kKeyPolynomial : c >> 1;
    table.entry[n] = c;
  }
  return table;
}

inline constexpr CrcTableType CrcTable = MakeCrcTable();

// The register after one more byte.
inline uint32_t KeyStep(uint32_t r, uint8_t b) { return CrcTable.entry[(r ^ b) & 0xFFu] ^ (r >> 8); }

uint32_t KeyChecksum(const uint8_t* bytes, size_t length);

// Both filters write into `out`, which must hold `length` bytes; they return
// the number of bytes written.
size_t UpperCaseAscii(const uint8_t* in, size_t length, uint8_t* out);
size_t DigitsOnly(const uint8_t* in, size_t length, uint8_t* out);

// The filter and the checksum in one pass: NameKey(s) is
// KeyChecksum(UpperCaseAscii(s)), PhoneKey(s) is KeyChecksum(DigitsOnly(s)).
uint32_t NameKey(const uint8_t* bytes, size_t length);
uint32_t PhoneKey(const uint8_t* bytes, size_t length);

}  // namespace phoneidx

#endif
