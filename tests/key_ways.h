// Every way of taking the keys against the bit-by-bit definition, over every
// length a field can have, every start within a word, and byte mixes that
// put digits, letters and their neighbours on every position of a word; the
// slack after each field holds digits and letters, none of which may count.
// No library: the POSIX tests, a Windows program under Wine
// (win32/key_ways_check.cc) and a DOS one under DOSBox (dos/keyways.cc) run
// the same check on what their own compilers made.
#ifndef PHONEIDX_TESTS_KEY_WAYS_H
#define PHONEIDX_TESTS_KEY_WAYS_H

#include <stddef.h>
#include <stdint.h>

#include "phone_index/key_checksum.h"
#include "phone_index/key_words.h"

namespace key_ways {

enum class Filter { kAll, kUpper, kDigits };

struct Way {
  const char* name;
  uint32_t (*key)(const uint8_t* bytes, size_t length);
  Filter filter;
};

const Way kWays[] = {
    {"KeyChecksum", phoneidx::KeyChecksum, Filter::kAll},
    {"NameKey", phoneidx::NameKey, Filter::kUpper},
    {"PhoneKey", phoneidx::PhoneKey, Filter::kDigits},
    {"NameKeyByWords", phoneidx::NameKeyByWords, Filter::kUpper},
    {"PhoneKeyByWords", phoneidx::PhoneKeyByWords, Filter::kDigits},
};

// The register over the bytes the filter keeps, one bit at a time.
inline uint32_t Bitwise(const uint8_t* bytes, size_t length, Filter filter) {
  uint32_t r = 0xFFFFFFFFu;
  for (size_t k = 0; k < length; ++k) {
    uint8_t b = bytes[k];
    if (filter == Filter::kDigits && (b < '0' || b > '9')) continue;
    if (filter == Filter::kUpper && b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 32);
    r ^= b;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1u) ? (r >> 1) ^ phoneidx::kKeyPolynomial : r >> 1;
  }
  return r;
}

struct Mismatch {
  const char* way;
  int mix;
  size_t length, start;
};

const int kMixes = 5;  // the last: bytes of every value

// True when every way gives the definition's key; otherwise *first tells
// the first case that did not.
inline bool EveryWayMatches(Mismatch* first) {
  static const char* const kAlphabets[] = {
      "0123456789",         // a phone of digits only
      "0123456789 ()-+/:",  // an everyday phone
      "azAZ`{@[ 09bcxy",    // a name and the letters' neighbours
      "/:\x80\xB9\xE1\xFA\xB0\xFF",  // the same in the upper half (and NUL, below)
  };
  static const size_t kAlphabetSizes[] = {10, 17, 15, 9};
  uint32_t seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  uint8_t buffer[255 + 8 + phoneidx::kFieldSlack];
  for (int mix = 0; mix < kMixes; ++mix) {
    for (size_t length = 0; length <= 255; ++length) {
      for (size_t start = 0; start < 8; ++start) {
        uint8_t* s = buffer + start;
        for (size_t k = 0; k < length; ++k)
          s[k] = mix == kMixes - 1 ? static_cast<uint8_t>(next())
                                   : static_cast<uint8_t>(kAlphabets[mix][next() % kAlphabetSizes[mix]]);
        for (size_t k = 0; k < phoneidx::kFieldSlack; ++k) s[length + k] = static_cast<uint8_t>("7a9Z"[next() % 4]);
        const uint32_t expected[] = {Bitwise(s, length, Filter::kAll), Bitwise(s, length, Filter::kUpper),
                                     Bitwise(s, length, Filter::kDigits)};
        for (const Way& way : kWays) {
          if (way.key(s, length) == expected[static_cast<int>(way.filter)]) continue;
          *first = Mismatch{way.name, mix, length, start};
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace key_ways

#endif
