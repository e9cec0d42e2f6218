#include "phone_index/key_checksum.h"

namespace phoneidx {
namespace {

const uint32_t kPolynomial = 0xEDB88320u;  // IEEE 802.3, reflected

constexpr CrcTableType MakeCrcTable() {
  CrcTableType table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ kPolynomial : c >> 1;
    table.entry[n] = c;
  }
  return table;
}

}  // namespace

extern constexpr CrcTableType CrcTable = MakeCrcTable();

uint32_t KeyChecksum(const uint8_t* bytes, size_t length) {
  uint32_t r = 0xFFFFFFFFu;
  for (size_t k = 0; k < length; ++k) r = CrcTable[(r ^ bytes[k]) & 0xFFu] ^ (r >> 8);
  return r;  // not inverted: that is what the index reader expects
}

size_t UpperCaseAscii(const uint8_t* in, size_t length, uint8_t* out) {
  for (size_t k = 0; k < length; ++k) {
    uint8_t b = in[k];
    out[k] = (b >= 0x61 && b <= 0x7A) ? static_cast<uint8_t>(b - 0x20) : b;
  }
  return length;
}

size_t DigitsOnly(const uint8_t* in, size_t length, uint8_t* out) {
  size_t n = 0;
  for (size_t k = 0; k < length; ++k)
    if (in[k] >= 0x30 && in[k] <= 0x39) out[n++] = in[k];
  return n;
}

}  // namespace phoneidx
