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

namespace {

// A word of input is taken whole where the machine is little-endian: 8 bytes
// on 64-bit hosts, 4 on 32-bit ones, where 64-bit arithmetic would be made of
// pairs of 32-bit steps (DOS among them).
// A build for size (PHONEIDX_SMALL_KEYS) keeps only the one table.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !defined(PHONEIDX_SMALL_KEYS) && \
    (defined(__x86_64__) || defined(__aarch64__) || defined(_M_X64) || defined(__i386__))
#define PHONEIDX_WORDWISE 1
#if defined(__x86_64__) || defined(__aarch64__) || defined(_M_X64)
typedef uint64_t Word;
#else
typedef uint32_t Word;
#endif
#else
#define PHONEIDX_WORDWISE 0
typedef uint32_t Word;
#endif

inline uint32_t Step(uint32_t r, uint8_t b) { return CrcTable.entry[(r ^ b) & 0xFFu] ^ (r >> 8); }

#if PHONEIDX_WORDWISE && defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PHONEIDX_SSE2 1
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef char SignedBytes16 __attribute__((vector_size(16)));

// Sixteen bytes with a to z upper-cased; the mask of those that are digits.
inline Bytes16 UpperCased16(Bytes16 v) {
  const Bytes16 lower = static_cast<Bytes16>((v - static_cast<uint8_t>(0x61)) < static_cast<uint8_t>(26));
  return v - (lower & static_cast<uint8_t>(0x20));
}
inline unsigned DigitMask16(Bytes16 v) {
  const Bytes16 digit = static_cast<Bytes16>((v - static_cast<uint8_t>(0x30)) < static_cast<uint8_t>(10));
  return static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<SignedBytes16>(digit)));
}
#else
#define PHONEIDX_SSE2 0
#endif

#if PHONEIDX_WORDWISE
const size_t kWordBytes = sizeof(Word);

// Slicing tables: Slices[k][n] is the register change of byte n followed by
// k zero bytes, so a word's bytes are looked up side by side instead of one
// after the other. Slices[0] is CrcTable itself.
struct SliceTables {
  uint32_t entry[kWordBytes][256];
};

constexpr SliceTables MakeSliceTables() {
  SliceTables t{};
  for (size_t n = 0; n < 256; ++n) t.entry[0][n] = CrcTable.entry[n];
  for (size_t k = 1; k < kWordBytes; ++k)
    for (size_t n = 0; n < 256; ++n) {
      uint32_t c = t.entry[k - 1][n];
      t.entry[k][n] = (c >> 8) ^ CrcTable.entry[c & 0xFFu];
    }
  return t;
}

constexpr SliceTables Slices = MakeSliceTables();

constexpr Word Ones() { return static_cast<Word>(~static_cast<Word>(0)) / 0xFFu; }  // 0x0101...
const Word kOnes = Ones();
const Word kHigh = kOnes * 0x80u;
const Word kLow7 = kOnes * 0x7Fu;

inline Word Load(const uint8_t* p) {
  Word w;
  __builtin_memcpy(&w, p, sizeof w);
  return w;
}

inline uint32_t StepWord(uint32_t r, Word w) {
  const auto& t = Slices.entry;
  if constexpr (kWordBytes == 8) {
    const uint64_t x = static_cast<uint64_t>(w) ^ r;
    const uint32_t lo = static_cast<uint32_t>(x), hi = static_cast<uint32_t>(x >> 32);
    return t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^ t[4][lo >> 24] ^
           t[3][hi & 0xFFu] ^ t[2][(hi >> 8) & 0xFFu] ^ t[1][(hi >> 16) & 0xFFu] ^ t[0][hi >> 24];
  } else {
    const uint32_t x = static_cast<uint32_t>(w) ^ r;
    return t[3][x & 0xFFu] ^ t[2][(x >> 8) & 0xFFu] ^ t[1][(x >> 16) & 0xFFu] ^ t[0][x >> 24];
  }
}

inline unsigned LowestBit(Word w) {
  if constexpr (kWordBytes == 8)
    return static_cast<unsigned>(__builtin_ctzll(w));
  else
    return static_cast<unsigned>(__builtin_ctz(w));
}

// The high bit of every byte of `w` from `low` to `high` (both below 0x80),
// exact: each byte is compared on its low seven bits, so no carry crosses
// into its neighbour, and bytes from 0x80 up are left out.
inline Word InRange(Word w, uint8_t low, uint8_t high) {
  const Word seven = w & kLow7;
  const Word at_least = (seven + kOnes * (0x80u - low)) & kHigh;
  const Word at_most = ~(seven + kOnes * (0x7Fu - high)) & kHigh;
  return at_least & at_most & ~w;
}

inline Word UpperCasedWord(Word w) { return w - (InRange(w, 0x61, 0x7A) >> 2); }  // 0x80 >> 2: the 0x20 off a to z
#endif

}  // namespace

uint32_t KeyChecksum(const uint8_t* bytes, size_t length) {
  uint32_t r = 0xFFFFFFFFu;
  size_t k = 0;
#if PHONEIDX_WORDWISE
  for (; k + kWordBytes <= length; k += kWordBytes) r = StepWord(r, Load(bytes + k));
#endif
  for (; k < length; ++k) r = Step(r, bytes[k]);
  return r;  // not inverted: that is what the index reader expects
}

uint32_t NameKey(const uint8_t* bytes, size_t length) {
  uint32_t r = 0xFFFFFFFFu;
  size_t k = 0;
#if PHONEIDX_SSE2
  for (; k + 16 <= length; k += 16) {
    Bytes16 v;
    __builtin_memcpy(&v, bytes + k, sizeof v);
    v = UpperCased16(v);
    Word halves[2];
    __builtin_memcpy(halves, &v, sizeof halves);
    r = StepWord(StepWord(r, halves[0]), halves[1]);
  }
#endif
#if PHONEIDX_WORDWISE
  for (; k + kWordBytes <= length; k += kWordBytes) {
    r = StepWord(r, UpperCasedWord(Load(bytes + k)));
  }
#endif
  for (; k < length; ++k) {
    const uint8_t b = bytes[k];
    r = Step(r, static_cast<uint8_t>(b - 0x61) < 26 ? static_cast<uint8_t>(b - 0x20) : b);
  }
  return r;
}

uint32_t PhoneKey(const uint8_t* bytes, size_t length) {
  uint32_t r = 0xFFFFFFFFu;
  size_t k = 0;
#if PHONEIDX_SSE2
  // Sixteen bytes at a time with the compiler's own vector types (SSE2 is
  // part of every x86-64): one mask of their digits, and only the digits
  // stepped, one by one, as DigitsOnly would have kept them.
  for (; k + 16 <= length; k += 16) {
    Bytes16 v;
    __builtin_memcpy(&v, bytes + k, sizeof v);
    unsigned mask = DigitMask16(v);
    while (mask) {
      r = Step(r, bytes[k + static_cast<unsigned>(__builtin_ctz(mask))]);
      mask &= mask - 1;
    }
  }
#endif
#if PHONEIDX_WORDWISE
  for (; k + kWordBytes <= length; k += kWordBytes) {
    const Word w = Load(bytes + k);
    Word digits = InRange(w, 0x30, 0x39);
    if (digits == kHigh) {
      r = StepWord(r, w);  // a word of digits only, as most of a phone number is
      continue;
    }
    while (digits) {
      const unsigned bit = LowestBit(digits);  // the high bit of a digit's byte
      r = Step(r, static_cast<uint8_t>(w >> (bit - 7)));
      digits &= digits - 1;
    }
  }
#endif
  for (; k < length; ++k)
    if (static_cast<uint8_t>(bytes[k] - 0x30) < 10) r = Step(r, bytes[k]);
  return r;
}

// --- Keys of fields inside a user record ------------------------------------
//
// The register's change is linear in the bytes, so a phone's key is the XOR
// of one table entry per digit, chosen by the digit and by how many digits
// follow it, and of what the all-ones start becomes after all of them: the
// digits are looked up side by side, without being gathered first.
#if !defined(PHONEIDX_SMALL_KEYS)
namespace {

const size_t kPositionDigits = 15;         // a phone field's room
const size_t kNoDigit = kPositionDigits * 10;  // an entry of nothing

struct PositionTables {
  uint32_t digit_at[kNoDigit + 1];        // [digits after it * 10 + digit]
  uint32_t ones_after[kPositionDigits + 1];  // the start after k digits
};

constexpr uint32_t AfterZeros(uint32_t r, size_t zeros) {
  for (size_t k = 0; k < zeros; ++k) r = CrcTable.entry[r & 0xFFu] ^ (r >> 8);
  return r;
}

constexpr PositionTables MakePositionTables() {
  PositionTables t{};
  for (size_t after = 0; after < kPositionDigits; ++after)
    for (size_t d = 0; d < 10; ++d) t.digit_at[after * 10 + d] = AfterZeros(CrcTable.entry[0x30 + d], after);
  for (size_t k = 0; k <= kPositionDigits; ++k) t.ones_after[k] = AfterZeros(0xFFFFFFFFu, k);
  return t;
}

constexpr PositionTables Positions = MakePositionTables();

}  // namespace

uint32_t PhoneKeyByPositions(const uint8_t* bytes, size_t length) {
  if (length > kPositionDigits) return PhoneKey(bytes, length);
  uint32_t r = 0;
  size_t after = 0;
  for (size_t k = length; k-- > 0;) {
    const uint8_t d = static_cast<uint8_t>(bytes[k] - 0x30);
    if (d < 10) r ^= Positions.digit_at[after++ * 10 + d];
  }
  return r ^ Positions.ones_after[after];
}
#endif

#if defined(PHONEIDX_KEYS_BY_WORDS)
namespace {

// The register after the low `n` bytes of `w` (1 to 8): the bytes are moved
// to the top of the word, where the slicing tables take the zeros below
// them as nothing; what of the register they do not cover is shifted on.
inline uint32_t StepLast(uint32_t r, uint64_t w, size_t n) {
  const uint64_t x = (w ^ r) << (64 - 8 * n);
  return StepWord(0, x) ^ static_cast<uint32_t>((static_cast<uint64_t>(r) >> (4 * n)) >> (4 * n));
}

// The low `n` bytes of a word (0 to 8) as all ones.
inline uint64_t LowBytes(size_t n) { return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1; }

// Per byte of the word: digits after it * 10 + the digit, or the empty
// entry. `after_beyond` digits follow the whole word.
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

}  // namespace

uint32_t NameKeyByWords(const uint8_t* bytes, size_t length) {
  uint32_t r = 0xFFFFFFFFu;
  for (; length > 8; length -= 8, bytes += 8) r = StepWord(r, UpperCasedWord(Load(bytes)));
  return length ? StepLast(r, UpperCasedWord(Load(bytes)), length) : r;
}

// Sixteen bytes at once, with no branch on what they hold: each byte's
// table entry is chosen within the word, the digits after each byte counted
// by one multiplication per word.
uint32_t PhoneKeyByWords(const uint8_t* bytes, size_t length) {
  if (length == 0) return 0xFFFFFFFFu;  // a phone left blank, as the second one often is
  if (length > kPositionDigits) return PhoneKey(bytes, length);
  uint64_t high_digits = 0, low_digits = 0;
  const uint64_t high = EntryIndexes(Load(bytes + 8), length > 8 ? length - 8 : 0, &high_digits, 0);
  const uint64_t low = EntryIndexes(Load(bytes), length, &low_digits, high_digits);
  return EntriesOf(low) ^ EntriesOf(high) ^ Positions.ones_after[low_digits + high_digits];
}
#endif


// --- The same keys by carry-less multiplication -----------------------------
//
// A register of zero stays zero over zero bytes, so a field moved to the top
// of whole 16-byte blocks, zeros below it, leaves the register the field
// itself leaves from zero; the all-ones start adds what it becomes over the
// field's length. The blocks are folded into one and reduced to 32 bits as in
// Intel's paper on CRCs by PCLMULQDQ (the way zlib and Linux take them), with
// constants made here from the polynomial.
#if defined(PHONEIDX_CARRYLESS_KEYS)
namespace {

#define PHONEIDX_CARRYLESS __attribute__((target("pclmul,ssse3,sse4.1,popcnt")))
typedef unsigned long long Pair __attribute__((vector_size(16)));  // two 64-bit halves
typedef long long SignedPair __attribute__((vector_size(16)));

const size_t kLongestField = 255;

// x^n modulo the polynomial as the register holds it (x^0 in bit 31), a
// bit further up, as a carry-less product of reflected values comes out.
constexpr uint64_t PowerOfX(unsigned n) {
  uint32_t r = 0x80000000u;
  for (unsigned k = 0; k < n; ++k) r = (r & 1u) ? (r >> 1) ^ kPolynomial : r >> 1;
  return static_cast<uint64_t>(r) << 1;
}

// Barrett's constant: x^64 divided by the polynomial, reflected (33 bits).
constexpr uint64_t BarrettQuotient() {
  uint64_t p = 1ull << 32;  // the polynomial the usual way round
  for (unsigned bit = 0; bit < 32; ++bit)
    if (kPolynomial & (1u << bit)) p |= 1ull << (31 - bit);
  uint64_t quotient = 1ull << 32, rest = (p & 0xFFFFFFFFull) << 32;  // x^64 less x^32 * p
  for (unsigned bit = 64; bit-- > 32;)
    if ((rest >> bit) & 1u) {
      rest ^= p << (bit - 32);
      quotient |= 1ull << (bit - 32);
    }
  uint64_t reflected = 0;
  for (unsigned bit = 0; bit <= 32; ++bit)
    if ((quotient >> bit) & 1u) reflected |= 1ull << (32 - bit);
  return reflected;
}

struct CarrylessTables {
  uint8_t to_top[32];                      // from to_top + n: the low n of 16 bytes moved to the top
  uint64_t digits_to_top[256];             // per mask of 8 bytes: those bytes moved to the top of the 8
  uint32_t ones_after[kLongestField + 1];  // the all-ones start after n bytes
};

constexpr CarrylessTables MakeCarrylessTables() {
  CarrylessTables t{};
  for (size_t k = 0; k < 32; ++k) t.to_top[k] = k < 16 ? 0x80 : static_cast<uint8_t>(k - 16);  // 0x80: a zero
  for (unsigned mask = 0; mask < 256; ++mask) {
    uint64_t control = 0;
    unsigned kept = 0;
    for (unsigned bit = 8; bit-- > 0;)
      if (mask & (1u << bit)) control |= static_cast<uint64_t>(bit) << (8 * (7 - kept++));
    for (unsigned below = kept; below < 8; ++below) control |= 0x80ull << (8 * (7 - below));
    t.digits_to_top[mask] = control;
  }
  for (size_t n = 0; n <= kLongestField; ++n) t.ones_after[n] = AfterZeros(0xFFFFFFFFu, n);
  return t;
}

alignas(64) constexpr CarrylessTables Carryless = MakeCarrylessTables();

// CPUID leaf 1: PCLMULQDQ, SSSE3, SSE4.1 and POPCNT.
bool ProcessorHasCarryless() {
  uint32_t eax = 1, ebx = 0, ecx = 0, edx = 0;
  __asm__("cpuid" : "+a"(eax), "=b"(ebx), "+c"(ecx), "=d"(edx));
  const uint32_t needed = (1u << 1) | (1u << 9) | (1u << 19) | (1u << 23);
  return (ecx & needed) == needed;
}
const bool kCarrylessProcessor = ProcessorHasCarryless();

PHONEIDX_CARRYLESS inline Pair Load16(const uint8_t* p) {
  Pair v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
PHONEIDX_CARRYLESS inline Pair Shuffle(Pair v, Pair control) {
  return reinterpret_cast<Pair>(__builtin_ia32_pshufb128(reinterpret_cast<SignedBytes16>(v),
                                                         reinterpret_cast<SignedBytes16>(control)));
}
// The products of the low halves and of the high halves.
PHONEIDX_CARRYLESS inline Pair LowProduct(Pair a, Pair b) {
  return reinterpret_cast<Pair>(
      __builtin_ia32_pclmulqdq128(reinterpret_cast<SignedPair>(a), reinterpret_cast<SignedPair>(b), 0x00));
}
PHONEIDX_CARRYLESS inline Pair HighProduct(Pair a, Pair b) {
  return reinterpret_cast<Pair>(
      __builtin_ia32_pclmulqdq128(reinterpret_cast<SignedPair>(a), reinterpret_cast<SignedPair>(b), 0x11));
}
// The low half shifted by `bits` (0 to 64, where the instruction gives 0).
PHONEIDX_CARRYLESS inline uint64_t ShiftedUp(Pair v, unsigned bits) {
  const SignedPair count = {bits, 0};
  return static_cast<uint64_t>(__builtin_ia32_psllq128(reinterpret_cast<SignedPair>(v), count)[0]);
}
PHONEIDX_CARRYLESS inline uint64_t ShiftedDown(Pair v, unsigned bits) {
  const SignedPair count = {bits, 0};
  return static_cast<uint64_t>(__builtin_ia32_psrlq128(reinterpret_cast<SignedPair>(v), count)[0]);
}

PHONEIDX_CARRYLESS inline Pair UpperCased(Pair q) {
  return reinterpret_cast<Pair>(UpperCased16(reinterpret_cast<Bytes16>(q)));
}

// A block carried 128 bits on, over the next block.
PHONEIDX_CARRYLESS inline Pair Fold(Pair block, Pair next) {
  const Pair k = {PowerOfX(128 + 32), PowerOfX(128 - 32)};
  return LowProduct(block, k) ^ HighProduct(block, k) ^ next;
}

// The register a block leaves from zero.
PHONEIDX_CARRYLESS inline uint32_t Reduce(Pair x) {
  const Pair low32 = {0xFFFFFFFFull, 0};
  const Pair to_96 = {PowerOfX(64 + 32), 0}, to_64 = {PowerOfX(64), 0};
  const Pair quotient = {BarrettQuotient(), 0}, polynomial = {(static_cast<uint64_t>(kPolynomial) << 1) | 1u, 0};
  x = Pair{x[1], 0} ^ LowProduct(x, to_96);
  x = Pair{(x[0] >> 32) | (x[1] << 32), 0} ^ LowProduct(x & low32, to_64);
  const Pair t = LowProduct(LowProduct(x & low32, quotient) & low32, polynomial);
  return static_cast<uint32_t>((t ^ x)[0] >> 32);
}

}  // namespace

bool CarrylessKeysOnThisProcessor() { return kCarrylessProcessor; }

PHONEIDX_CARRYLESS uint32_t NameKeyCarryless(const uint8_t* bytes, size_t length) {
  if (length == 0) return 0xFFFFFFFFu;
  if (length > kLongestField) return NameKey(bytes, length);
  const size_t first = (length - 1) % 16 + 1;  // the bytes before whole blocks
  Pair block = Shuffle(UpperCased(Load16(bytes)), Load16(Carryless.to_top + first));
  for (size_t at = first; at < length; at += 16) block = Fold(block, UpperCased(Load16(bytes + at)));
  return Reduce(block) ^ Carryless.ones_after[length];
}

PHONEIDX_CARRYLESS uint32_t PhoneKeyCarryless(const uint8_t* bytes, size_t length) {
  if (length == 0) return 0xFFFFFFFFu;  // a phone left blank, as the second one often is
  if (length > 16) return PhoneKey(bytes, length);  // a phone's room is 15: only damaged records
  const Pair v = Load16(bytes);
  const unsigned digits = DigitMask16(reinterpret_cast<Bytes16>(v)) & ((1u << length) - 1);
  const unsigned high_count = static_cast<unsigned>(__builtin_popcount(digits >> 8));
  // Each half's digits to its top (the high half's indexes are 8 on), then
  // the low half's just below the high half's.
  const Pair to_top = {Carryless.digits_to_top[digits & 0xFFu], Carryless.digits_to_top[digits >> 8] + kOnes * 8};
  const Pair halves = Shuffle(v, to_top);
  const Pair low = {halves[0], 0};
  const Pair block = {ShiftedUp(low, 64 - 8 * high_count), halves[1] | ShiftedDown(low, 8 * high_count)};
  return Reduce(block) ^ Carryless.ones_after[__builtin_popcount(digits)];
}
#endif

uint32_t NameKeyInRecord(const uint8_t* bytes, size_t length) {
#if defined(PHONEIDX_CARRYLESS_KEYS)
  if (kCarrylessProcessor) return NameKeyCarryless(bytes, length);
#endif
#if defined(PHONEIDX_KEYS_BY_WORDS)
  return NameKeyByWords(bytes, length);
#else
  return NameKey(bytes, length);
#endif
}

uint32_t PhoneKeyInRecord(const uint8_t* bytes, size_t length) {
#if defined(PHONEIDX_CARRYLESS_KEYS)
  if (kCarrylessProcessor) return PhoneKeyCarryless(bytes, length);
#endif
#if defined(PHONEIDX_KEYS_BY_WORDS)
  return PhoneKeyByWords(bytes, length);
#elif !defined(PHONEIDX_SMALL_KEYS)
  return PhoneKeyByPositions(bytes, length);
#else
  return PhoneKey(bytes, length);
#endif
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
