/*
 * Follows a user record to the bytes of the phone index, lowest layer first: checksum, string
 * filters, the keys of one entry, then the file. Expected keys are fixed values or come from a
 * bit-by-bit loop written here, so the fast key functions are held against a plain definition. The
 * file tests run CreateIndex, AddEntry and CloseIndex in that order on a fake disk that logs its
 * steps and can fail a chosen call or run out of room.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../tools/bbs_fixture.h"
#include "fake_host.h"
#include "phone_index/index_file.h"
#include "phone_index/key_checksum.h"

namespace phoneidx {
namespace {

uint32_t Key(const std::string& s) {
  return KeyChecksum(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The spare byte gives even an empty string a real output buffer. A filter must not write more
// bytes than it reads, or it would run past that room.
std::string Apply(size_t (*filter)(const uint8_t*, size_t, uint8_t*), const std::string& s) {
  std::vector<uint8_t> out(s.size() + 1);
  size_t n = filter(reinterpret_cast<const uint8_t*>(s.data()), s.size(), out.data());
  return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

UserRecord Record(const std::string& name, const std::string& phone1, const std::string& phone2) {
  UserRecord r;
  bbs_fixture::Bytes bytes = bbs_fixture::UserRecord(name, phone1, phone2);
  std::copy(bytes.begin(), bytes.end(), r.bytes);
  return r;
}

TEST(KeyChecksum, WorkedValues) {
  EXPECT_EQ(Key(""), 0xFFFFFFFFu);
  // The register is not inverted at the end. The usual CRC-32 of this string is 0xCBF43926, and
  // the key is its complement.
  EXPECT_EQ(Key("123456789"), 0x340BC6D9u);
  EXPECT_EQ(Key("ABC"), 0x5C7CFCB7u);
  EXPECT_EQ(Key("12345"), 0x340AC5E3u);
}

TEST(KeyChecksum, TableIsTheStandardOne) {
  EXPECT_EQ(CrcTable[0], 0x00000000u);
  EXPECT_EQ(CrcTable[1], 0x77073096u);
  EXPECT_EQ(CrcTable[255], 0x2D02EF8Du);
  // Every entry by the bitwise definition.
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    ASSERT_EQ(CrcTable[n], c) << n;
  }
}

// The word-at-a-time keys against the bit-by-bit definition, over every
// length a field can have, every start within a word, and byte mixes that
// put digits, letters and their neighbours on every position of a word.
TEST(KeyChecksum, WordwiseKeysMatchTheBitwiseDefinition) {
  // Knows nothing of letters or digits: the expected name and phone keys come from running it over
  // bytes already filtered by the plain loop below.
  auto bitwise = [](const std::vector<uint8_t>& s) {
    uint32_t r = 0xFFFFFFFFu;
    for (uint8_t b : s) {
      r ^= b;
      for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    }
    return r;
  };
  const std::string alphabets[] = {
      "0123456789",                            // a phone of digits only
      "0123456789 ()-+/:",                     // an everyday phone
      "azAZ`{@[ 09bcxy",                       // a name and the letters' neighbours
      std::string("/:\x80\xB9\xE1\xFA\xB0\xFF\x00", 9),  // the same in the upper half
  };
  uint64_t seed = 7;
  // The seed is fixed, so a failure can be repeated. The shift keeps the high bits, as the low
  // bits of such a generator repeat after few steps.
  auto next = [&seed] { return static_cast<unsigned>((seed = seed * 6364136223846793005ull + 1) >> 33); };
  // The largest start is 7 and the longest text 255, so the slack after the text always ends
  // inside the buffer.
  uint8_t buffer[255 + 8 + kFieldSlack];
  for (int mix = 0; mix <= 4; ++mix) {
    for (size_t length = 0; length <= 255; ++length) {
      for (size_t start = 0; start < 8; ++start) {
        std::vector<uint8_t> s(length), upper, digits;
        for (uint8_t& b : s)
          b = mix == 4 ? static_cast<uint8_t>(next()) : static_cast<uint8_t>(alphabets[mix][next() % alphabets[mix].size()]);
        for (uint8_t b : s) {
          upper.push_back(b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b);
          if (b >= '0' && b <= '9') digits.push_back(b);
        }
        std::copy(s.begin(), s.end(), buffer + start);
        // The slack the record keys may read holds digits and letters: none
        // of them may count.
        for (size_t k = 0; k < kFieldSlack; ++k) buffer[start + length + k] = static_cast<uint8_t>("7a9Z"[next() % 4]);
        ASSERT_EQ(KeyChecksum(buffer + start, length), bitwise(s)) << mix << " " << length << " " << start;
        ASSERT_EQ(NameKey(buffer + start, length), bitwise(upper)) << mix << " " << length << " " << start;
        ASSERT_EQ(PhoneKey(buffer + start, length), bitwise(digits)) << mix << " " << length << " " << start;
        ASSERT_EQ(NameKeyInRecord(buffer + start, length), bitwise(upper)) << mix << " " << length << " " << start;
        ASSERT_EQ(PhoneKeyInRecord(buffer + start, length), bitwise(digits)) << mix << " " << length << " " << start;
        ASSERT_EQ(PhoneKeyByPositions(buffer + start, length), bitwise(digits)) << mix << " " << length << " " << start;
#if defined(PHONEIDX_KEYS_BY_WORDS)
        ASSERT_EQ(NameKeyByWords(buffer + start, length), bitwise(upper)) << mix << " " << length << " " << start;
        ASSERT_EQ(PhoneKeyByWords(buffer + start, length), bitwise(digits)) << mix << " " << length << " " << start;
#endif
#if defined(PHONEIDX_CARRYLESS_KEYS)
        // The code being compiled in does not mean that the processor can run it, so this is asked
        // at run time.
        if (CarrylessKeysOnThisProcessor()) {
          ASSERT_EQ(NameKeyCarryless(buffer + start, length), bitwise(upper)) << mix << " " << length << " " << start;
          ASSERT_EQ(PhoneKeyCarryless(buffer + start, length), bitwise(digits)) << mix << " " << length << " " << start;
        }
#endif
      }
    }
  }
}

TEST(StringFilters, UpperCaseAsciiTouchesOnlyAToZ) {
  EXPECT_EQ(Apply(UpperCaseAscii, "abc xyz"), "ABC XYZ");
  EXPECT_EQ(Apply(UpperCaseAscii, "`{@[09"), "`{@[09");  // neighbours of the letters
  EXPECT_EQ(Apply(UpperCaseAscii, "\x82t\xE9"), "\x82T\xE9");
  // The length 3 keeps the NUL inside the text; the filter must go by length and not stop there.
  EXPECT_EQ(Apply(UpperCaseAscii, std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(StringFilters, DigitsOnlyKeepsDigitsInOrder) {
  EXPECT_EQ(Apply(DigitsOnly, "(540) 678-0756"), "5406780756");
  EXPECT_EQ(Apply(DigitsOnly, "+1/800 BBS-LINE"), "1800");
  EXPECT_EQ(Apply(DigitsOnly, "asdfasdf"), "");
  // The literal is split because "\xB99" would be read as one hex escape. 0xB9 is '9' with its top
  // bit set and must not count as a digit.
  EXPECT_EQ(Apply(DigitsOnly, "/:\x80\xB9""9"), "9");  // neighbours of the digits
}

// A field without digits gets the same key as an empty one, 0xFFFFFFFF, and "123-456-789" the same
// key as "123456789".
TEST(DeriveEntry, KeysByThePhoneIndexRules) {
  struct Case {
    const char* name;
    const char* phone1;
    const char* phone2;
    uint32_t name_key, phone2_key, phone1_key;
  } cases[] = {
      {"abc", "123-456-789", "", 0x5C7CFCB7u, 0xFFFFFFFFu, 0x340BC6D9u},
      {"ABC", "(123) 456 789", "123456789", 0x5C7CFCB7u, 0x340BC6D9u, 0x340BC6D9u},
      {"", "12345", "", 0xFFFFFFFFu, 0xFFFFFFFFu, 0x340AC5E3u},
      {"", "letters", "no digits", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    IndexEntry e = DeriveEntry(Record(c.name, c.phone1, c.phone2));
    EXPECT_EQ(e.NameKey, c.name_key) << c.name;
    EXPECT_EQ(e.Phone2Key, c.phone2_key) << c.phone2;
    EXPECT_EQ(e.Phone1Key, c.phone1_key) << c.phone1;
  }
  // Blanks count; bytes from 0x80 up keep their case.
  EXPECT_NE(DeriveEntry(Record("   ", "", "")).NameKey, 0xFFFFFFFFu);
  // In DOS code page 437 these are the small and the capital e-acute; folding them would make the
  // keys equal.
  EXPECT_NE(DeriveEntry(Record("\x82", "", "")).NameKey, DeriveEntry(Record("\x90", "", "")).NameKey);
}

TEST(DeriveEntry, LengthBytesAreTakenAsStored) {
  UserRecord r = Record("", "", "");
  r.bytes[0] = 255;  // the name runs over the phones and beyond
  for (int k = 1; k <= 255; ++k) r.bytes[k] = static_cast<uint8_t>('a' + k % 26);
  std::string upper;
  for (int k = 1; k <= 255; ++k) upper += static_cast<char>('A' + k % 26);
  EXPECT_EQ(DeriveEntry(r).NameKey, Key(upper));

  UserRecord p = Record("", "", "");
  // Byte 387 holds the length and the text follows at 388, so the key must cover bytes 388 to 427.
  p.bytes[387] = 40;  // Phone1 reaches into Phone2's room
  const std::string digits = "0123456789012345678901234567890123456789";
  std::copy(digits.begin(), digits.end(), p.bytes + 388);
  EXPECT_EQ(DeriveEntry(p).Phone1Key, Key(digits));
}

TEST(IndexFile, EveryKeyIsItsOwnWriteInEntryOrder) {
  FakeFiles host;
  IndexFile index;
  ASSERT_EQ(CreateIndex(host, "C:\\BBS\\", 7, &index).error, 0);
  ASSERT_EQ(AddEntry(host, index, Record("abc", "12345", "")).error, 0);
  ASSERT_EQ(CloseIndex(host, index).error, 0);
  EXPECT_EQ(host.steps, (std::vector<std::string>{"create C:\\BBS\\PHONE.IDX", "write 4", "write 4",
                                                  "write 4", "write 4", "close C:\\BBS\\PHONE.IDX"}));
  // The signature's four bytes come first, then each key with its low byte first: 0x5C7CFCB7 is
  // stored as B7 FC 7C 5C. The empty second phone gives four FF.
  EXPECT_EQ(host.files["C:\\BBS\\PHONE.IDX"].bytes,
            (std::vector<uint8_t>{0x30, 0x00, 0x00, 0xFA, 0xB7, 0xFC, 0x7C, 0x5C, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xE3, 0xC5, 0x0A, 0x34}));
}

TEST(IndexFile, FailuresNameTheirStep) {
  struct Case {
    const char* op;
    int call;
    DosError error;
    // Room 9 holds the signature and the name key, 8 bytes, and one byte of the third write, which
    // is then short and reported as 101.
    size_t disk_room;
    Failure expected;
  } cases[] = {
      {"create", 1, 5, 100, {5, Step::kIndexCreate}},
      {"write", 1, 0, 2, {101, Step::kIndexSignature}},
      {"write", 2, 162, 100, {162, Step::kIndexNameKey}},
      {"write", 3, 0, 9, {101, Step::kIndexPhone2Key}},
      {"write", 4, 150, 100, {150, Step::kIndexPhone1Key}},
      {"close", 1, 6, 100, {6, Step::kIndexClose}},
  };
  for (const Case& c : cases) {
    FakeFiles host;
    // Error 0 plants no fault; in those cases the small disk makes the failure.
    if (c.error) host.faults[{c.op, c.call}] = c.error;
    host.disk_room = c.disk_room;
    IndexFile index;
    Failure f = CreateIndex(host, "", 0, &index);
    // Each step runs only if the one before succeeded, so f keeps the first failure.
    if (!f.error) f = AddEntry(host, index, Record("a", "1", "2"));
    if (!f.error) f = CloseIndex(host, index);
    EXPECT_EQ(f.error, c.expected.error) << c.op << c.call;
    EXPECT_EQ(f.step, c.expected.step) << c.op << c.call;
    if (c.error == 0) {  // a short write keeps what it stored
      EXPECT_EQ(host.files["PHONE.IDX"].bytes.size(), c.disk_room);
    }
  }
}

}  // namespace
}  // namespace phoneidx
