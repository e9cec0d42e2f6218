// The keys of PHONE.IDX: a CRC-32 (reflected, register started at all ones,
// not inverted at the end) over upper-cased names and phone digits.
#ifndef PHONEIDX_PHONE_INDEX_KEY_CHECKSUM_H
#define PHONEIDX_PHONE_INDEX_KEY_CHECKSUM_H

#include <stddef.h>
#include <stdint.h>

namespace phoneidx {

// The standard CRC-32 table, made by the compiler (no start-up code needed).
struct CrcTableType {
  uint32_t entry[256];
  constexpr uint32_t operator[](size_t n) const { return entry[n]; }
};
extern const CrcTableType CrcTable;

uint32_t KeyChecksum(const uint8_t* bytes, size_t length);

// Both filters write into `out`, which must hold `length` bytes; they return
// the number of bytes written.
size_t UpperCaseAscii(const uint8_t* in, size_t length, uint8_t* out);
size_t DigitsOnly(const uint8_t* in, size_t length, uint8_t* out);

// The filter and the checksum in one pass, a machine word at a time:
// NameKey(s) is KeyChecksum(UpperCaseAscii(s)), PhoneKey(s) is
// KeyChecksum(DigitsOnly(s)), bit for bit.
uint32_t NameKey(const uint8_t* bytes, size_t length);
uint32_t PhoneKey(const uint8_t* bytes, size_t length);

// The same keys of fields inside a user record, made faster by reading up
// to kFieldSlack bytes past `length` (never used): a record always has them
// after its Name, Phone1 and Phone2, whatever their length bytes say.
const size_t kFieldSlack = 16;
uint32_t NameKeyInRecord(const uint8_t* bytes, size_t length);
uint32_t PhoneKeyInRecord(const uint8_t* bytes, size_t length);

// The ways the two take, the fastest this build and processor have; tests
// check each way a build has.
// The portable one (reads nothing past `length`), for 16- and 32-bit hosts.
uint32_t PhoneKeyByPositions(const uint8_t* bytes, size_t length);
// 64-bit words and tables: eight table entries for eight bytes of a name,
// sixteen for a phone, chosen without a branch.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !defined(PHONEIDX_SMALL_KEYS) && \
    (defined(__x86_64__) || defined(__aarch64__) || defined(_M_X64))
#define PHONEIDX_KEYS_BY_WORDS 1
uint32_t NameKeyByWords(const uint8_t* bytes, size_t length);
uint32_t PhoneKeyByWords(const uint8_t* bytes, size_t length);
#endif
// Carry-less multiplication (PCLMULQDQ, with SSSE3, SSE4.1 and POPCNT) on
// the x86-64 processors that have it, nearly all made since 2010: sixteen
// bytes at a time, with two or three table look-ups a key rather than one
// per byte or word.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(PHONEIDX_SMALL_KEYS)
#define PHONEIDX_CARRYLESS_KEYS 1
bool CarrylessKeysOnThisProcessor();
uint32_t NameKeyCarryless(const uint8_t* bytes, size_t length);
uint32_t PhoneKeyCarryless(const uint8_t* bytes, size_t length);
#endif

}  // namespace phoneidx

#endif
