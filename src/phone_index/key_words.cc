#include "phone_index/key_words.h"

#include "phone_index/key_checksum.h"

namespace phoneidx {
namespace {

// Slicing tables: Slices[k][n] is the register's change by byte n followed
// by k zero bytes, so a word's bytes are looked up side by side instead of
// one after the other. Slices[0] is CrcTable itself.
struct SliceTables {
  uint32_t entry[8][256];
};

constexpr SliceTables MakeSliceTables() {
  SliceTables t{};
  for (size_t n = 0; n < 256; ++n) t.entry[0][n] = CrcTable.entry[n];
  for (size_t k = 1; k < 8; ++k)
    for (size_t n = 0; n < 256; ++n) {
      const uint32_t c = t.entry[k - 1][n];
      t.entry[k][n] = (c >> 8) ^ CrcTable.entry[c & 0xFFu];
    }
  return t;
}

constexpr SliceTables Slices = MakeSliceTables();

const uint64_t kOnes = 0x0101010101010101ull;
const uint64_t kHigh = kOnes * 0x80u;
const uint64_t kLow7 = kOnes * 0x7Fu;

// Eight bytes, the first lowest, whatever the machine's byte order
// (compilers make this one load where it is little-endian).
inline uint64_t Load(const uint8_t* p) {
  return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 | static_cast<uint64_t>(p[2]) << 16 |
         static_cast<uint64_t>(p[3]) << 24 | static_cast<uint64_t>(p[4]) << 32 | static_cast<uint64_t>(p[5]) << 40 |
         static_cast<uint64_t>(p[6]) << 48 | static_cast<uint64_t>(p[7]) << 56;
}

inline uint32_t StepWord(uint32_t r, uint64_t w) {
  const auto& t = Slices.entry;
  const uint64_t x = w ^ r;
  const uint32_t lo = static_cast<uint32_t>(x), hi = static_cast<uint32_t>(x >> 32);
  return t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^ t[4][lo >> 24] ^
         t[3][hi & 0xFFu] ^ t[2][(hi >> 8) & 0xFFu] ^ t[1][(hi >> 16) & 0xFFu] ^ t[0][hi >> 24];
}

// The register after the low `n` bytes of `w` (1 to 8): the bytes are moved
// to the top of the word, where the slicing tables take the zeros below
// them as nothing; what of the register they do not cover is shifted on.
inline uint32_t StepLast(uint32_t r, uint64_t w, size_t n) {
  const uint64_t x = (w ^ r) << (64 - 8 * n);
  return StepWord(0, x) ^ static_cast<uint32_t>((static_cast<uint64_t>(r) >> (4 * n)) >> (4 * n));
}

// The high bit of every byte of `w` from `low` to `high` (both below 0x80),
// exact: each byte is compared on its low seven bits, so no carry crosses
// into its neighbour, and bytes from 0x80 up are left out.
inline uint64_t InRange(uint64_t w, uint8_t low, uint8_t high) {
  const uint64_t seven = w & kLow7;
  const uint64_t at_least = (seven + kOnes * (0x80u - low)) & kHigh;
  const uint64_t at_most = ~(seven + kOnes * (0x7Fu - high)) & kHigh;
  return at_least & at_most & ~w;
}

// 0x80 >> 2 is the 0x20 that a to z lose.
inline uint64_t UpperCasedWord(uint64_t w) { return w - (InRange(w, 0x61, 0x7A) >> 2); }

// The register's change is linear in the bytes, so a phone's key is the XOR
// of one entry per digit, chosen by the digit and by how many digits follow
// it, and of what the all-ones start becomes after all of them.
const size_t kPhoneRoom = 15;
const size_t kNoDigit = kPhoneRoom * 10;  // an entry of nothing

struct PositionTables {
  uint32_t digit_at[kNoDigit + 1];      // [digits after it * 10 + digit]
  uint32_t start_after[kPhoneRoom + 1];  // the start after k digits
};

constexpr uint32_t AfterZeros(uint32_t r, size_t zeros) {
  for (size_t k = 0; k < zeros; ++k) r = CrcTable.entry[r & 0xFFu] ^ (r >> 8);
  return r;
}

constexpr PositionTables MakePositionTables() {
  PositionTables t{};
  for (size_t after = 0; after < kPhoneRoom; ++after)
    for (size_t d = 0; d < 10; ++d) t.digit_at[after * 10 + d] = AfterZeros(CrcTable.entry[0x30 + d], after);
  for (size_t k = 0; k <= kPhoneRoom; ++k) t.start_after[k] = AfterZeros(kKeyStart, k);
  return t;
}

constexpr PositionTables Positions = MakePositionTables();

// The low `n` bytes of a word (0 to 8) as all ones.
inline uint64_t LowBytes(size_t n) { return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1; }

// Per byte of the word: digits after it * 10 + the digit, or the empty
// entry; only the low `inside` bytes count. `after_beyond` digits follow
// the whole word.
inline uint64_t EntryIndexes(uint64_t w, size_t inside, uint64_t* digits_in_word, uint64_t after_beyond) {
  const uint64_t one = (InRange(w, 0x30, 0x39) >> 7) & LowBytes(inside);  // 1 for each digit
  const uint64_t up_to = one * kOnes;                                       // digits up to each byte
  *digits_in_word = up_to >> 56;
  const uint64_t after = (*digits_in_word + after_beyond) * kOnes - up_to;  // no byte borrows
  const uint64_t mark = one * 0xFFu;
  return (((after << 3) + (after << 1) + (w & (kOnes * 0x0Fu))) & mark) | (kOnes * kNoDigit & ~mark);
}

inline uint32_t EntriesOf(uint64_t x) {
  const uint32_t* e = Positions.digit_at;
  return (e[x & 0xFFu] ^ e[(x >> 8) & 0xFFu]) ^ (e[(x >> 16) & 0xFFu] ^ e[(x >> 24) & 0xFFu]) ^
         (e[(x >> 32) & 0xFFu] ^ e[(x >> 40) & 0xFFu]) ^ (e[(x >> 48) & 0xFFu] ^ e[x >> 56]);
}

// The index of the byte whose high bit is the one bit set in `bit`: the
// product's top byte sums, for each byte of `bit`, the index placed where
// that byte's bit carries it.
inline unsigned ByteIndex(uint64_t bit) { return static_cast<unsigned>(((bit >> 7) * 0x0001020304050607ull) >> 56); }

// A phone longer than the position tables reach (only in damaged records):
// each word's digits stepped one by one, words without any passed over.
uint32_t LongPhoneKey(const uint8_t* bytes, size_t length) {
  uint32_t r = kKeyStart;
  for (size_t at = 0; at < length; at += 8) {
    const uint64_t w = Load(bytes + at);
    for (uint64_t digits = InRange(w, 0x30, 0x39) & LowBytes(length - at); digits != 0; digits &= digits - 1)
      r = KeyStep(r, static_cast<uint8_t>(w >> (8 * ByteIndex(digits & (~digits + 1)))));
  }
  return r;
}

}  // namespace

uint32_t NameKeyByWords(const uint8_t* bytes, size_t length) {
  uint32_t r = kKeyStart;
  for (; length > 8; length -= 8, bytes += 8) r = StepWord(r, UpperCasedWord(Load(bytes)));
  return length ? StepLast(r, UpperCasedWord(Load(bytes)), length) : r;
}

uint32_t PhoneKeyByWords(const uint8_t* bytes, size_t length) {
  if (length == 0) return kKeyStart;  // a phone left blank, as the second one often is
  if (length > kPhoneRoom) return LongPhoneKey(bytes, length);
  uint64_t high_digits = 0, low_digits = 0;
  const uint64_t high = EntryIndexes(Load(bytes + 8), length > 8 ? length - 8 : 0, &high_digits, 0);
  const uint64_t low = EntryIndexes(Load(bytes), length, &low_digits, high_digits);
  return EntriesOf(low) ^ EntriesOf(high) ^ Positions.start_after[low_digits + high_digits];
}

}  // namespace phoneidx
