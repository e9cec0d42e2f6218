/*
 * Computes the keys a byte at a time, carrying a register from kKeyStart through KeyStep. The name
 * and phone keys filter each byte on the way, so they need no buffer, and empty input gives
 * kKeyStart itself.
 */
#include "phone_index/key_checksum.h"

namespace phoneidx {
namespace {

bool IsLower(uint8_t b) { return b >= 0x61 && b <= 0x7A; }
bool IsDigit(uint8_t b) { return b >= 0x30 && b <= 0x39; }
// Only a to z change: 0x6A becomes 0x4A, while bytes from 0x80 up pass through.
uint8_t Upper(uint8_t b) { return IsLower(b) ? static_cast<uint8_t>(b - 0x20) : b; }

}  // namespace

uint32_t KeyChecksum(const uint8_t* bytes, size_t length) {
  uint32_t r = kKeyStart;
  for (size_t k = 0; k < length; ++k) r = KeyStep(r, bytes[k]);
  return r;  // not inverted: that is what the index reader expects
}

uint32_t NameKey(const uint8_t* bytes, size_t length) {
  uint32_t r = kKeyStart;
  for (size_t k = 0; k < length; ++k) r = KeyStep(r, Upper(bytes[k]));
  return r;
}

// A skipped byte leaves the register alone, so 555-1234 and 5551234 have the same key.
uint32_t PhoneKey(const uint8_t* bytes, size_t length) {
  uint32_t r = kKeyStart;
  for (size_t k = 0; k < length; ++k)
    if (IsDigit(bytes[k])) r = KeyStep(r, bytes[k]);
  return r;
}

size_t UpperCaseAscii(const uint8_t* in, size_t length, uint8_t* out) {
  for (size_t k = 0; k < length; ++k) out[k] = Upper(in[k]);
  return length;
}

size_t DigitsOnly(const uint8_t* in, size_t length, uint8_t* out) {
  size_t n = 0;
  for (size_t k = 0; k < length; ++k)
    if (IsDigit(in[k])) out[n++] = in[k];
  return n;
}

}  // namespace phoneidx
