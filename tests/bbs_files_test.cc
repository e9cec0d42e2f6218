/*
 * Checks how the user file's directory is taken from CONFIG.PRO and how USERS.BBS is then opened,
 * counted and read, against a fake host. ReadUserFileDir fills a UserFileDir, OpenUserFile turns
 * that into a UserFile, and the counting and reading calls need the UserFile. Tests that care only
 * about USERS.BBS pass an empty directory instead of reading CONFIG.PRO. Failures are judged by
 * error number and by step.
 */
#include <gtest/gtest.h>

#include <string>

#include "../tools/bbs_fixture.h"
#include "bbs_files/bbs_files.h"
#include "fake_host.h"

namespace phoneidx {
namespace {

Failure ReadDir(FakeFiles& host, UserFileDir* dir) {
  return ReadUserFileDir(host, "C:\\BBS\\", 7, dir);
}

// The field is 61 bytes at offset 239, so 300 bytes (239 + 61) is the shortest file that works; at
// 299 the read gets 60 and fails with 100, kShortRead.
TEST(ConfigPro, DirectoryField) {
  struct Case {
    const char* label;
    bbs_fixture::Bytes config;
    // With error 0 the step is a filler, since the loop compares steps only for failures.
    Failure expected;
    std::string dir;
  } cases[] = {
      {"stored with its backslash", bbs_fixture::ConfigPro("D:\\BBS\\MSGBASE\\"), {0, Step::kConfigOpen}, "D:\\BBS\\MSGBASE\\"},
      {"exactly 300 bytes", bbs_fixture::ConfigPro("X\\", 300), {0, Step::kConfigOpen}, "X\\"},
      {"299 bytes", bbs_fixture::ConfigPro("X\\", 299), {100, Step::kConfigRead}, ""},
      {"100 bytes: the seek succeeds, the read is short", bbs_fixture::ConfigPro("", 100), {100, Step::kConfigRead}, ""},
      {"empty file", bbs_fixture::Bytes(), {100, Step::kConfigRead}, ""},
      {"first byte NUL", bbs_fixture::ConfigPro(""), {0, Step::kConfigOpen}, ""},
      {"no NUL in 61 bytes", bbs_fixture::ConfigPro(std::string(70, 'A')), {0, Step::kConfigOpen}, std::string(61, 'A')},
      {"bytes kept as they are", bbs_fixture::ConfigPro("c:\\bbs \x01\xFF"), {0, Step::kConfigOpen}, "c:\\bbs \x01\xFF"},
  };
  for (const Case& c : cases) {
    FakeFiles host;
    host.files["C:\\BBS\\CONFIG.PRO"].bytes = c.config;
    UserFileDir dir{};
    Failure f = ReadDir(host, &dir);
    EXPECT_EQ(f.error, c.expected.error) << c.label;
    if (f.error) {
      EXPECT_EQ(f.step, c.expected.step) << c.label;
      continue;
    }
    EXPECT_EQ(std::string(dir.text, dir.length), c.dir) << c.label;
    // The NUL lies outside the length, so a full field of 61 characters needs a 62nd byte in the
    // buffer.
    EXPECT_EQ(dir.text[dir.length], '\0') << c.label;
  }
}

TEST(ConfigPro, StepsInOrderAndClosedBeforeAnythingElse) {
  FakeFiles host;
  host.files["C:\\BBS\\CONFIG.PRO"].bytes = bbs_fixture::ConfigPro("D:\\");
  UserFileDir dir;
  ASSERT_EQ(ReadDir(host, &dir).error, 0);
  // The whole list is compared, so an extra, missing or swapped step fails as well.
  EXPECT_EQ(host.steps, (std::vector<std::string>{"open C:\\BBS\\CONFIG.PRO", "seek 239", "read 61",
                                                  "close C:\\BBS\\CONFIG.PRO"}));
}

TEST(ConfigPro, FailuresNameTheirStep) {
  struct Case {
    const char* op;
    DosError error;
    Step step;
  } cases[] = {
      {"open", 3, Step::kConfigOpen},
      {"seek", 6, Step::kConfigSeek},
      {"read", 5, Step::kConfigRead},
      {"close", 6, Step::kConfigClose},
  };
  for (const Case& c : cases) {
    FakeFiles host;
    host.files["C:\\BBS\\CONFIG.PRO"].bytes = bbs_fixture::ConfigPro("D:\\");
    // Reading the directory makes one call of each kind, so count 1 reaches it; a failed close is
    // reported even though the read succeeded.
    host.faults[{c.op, 1}] = c.error;
    UserFileDir dir;
    Failure f = ReadDir(host, &dir);
    EXPECT_EQ(f.error, c.error) << c.op;
    EXPECT_EQ(f.step, c.step) << c.op;
  }
  FakeFiles missing;
  UserFileDir dir;
  EXPECT_EQ(ReadDir(missing, &dir).error, 2);
}

TEST(UsersBbs, NameIsTheStoredDirectoryAndUsersBbs) {
  struct Case {
    const char* stored;
    const char* opened;
  } cases[] = {
      {"C:\\BBS\\", "C:\\BBS\\USERS.BBS"},
      {"C:\\BBS", "C:\\BBSUSERS.BBS"},  // no separator is added
      {"BBS\\", "BBS\\USERS.BBS"},
      {"", "USERS.BBS"},
  };
  for (const Case& c : cases) {
    FakeFiles host;
    host.files["C:\\BBS\\CONFIG.PRO"].bytes = bbs_fixture::ConfigPro(c.stored);
    UserFileDir dir;
    ASSERT_EQ(ReadDir(host, &dir).error, 0);
    UserFile users;
    // The result is ignored because this host holds no USERS.BBS: only the name tried matters, and
    // it is the last one after CONFIG.PRO's.
    OpenUserFile(host, dir, &users);
    EXPECT_EQ(host.opened_names.back(), c.opened);
  }
}

TEST(UsersBbs, RecordCountIsWholeRecordsOnly) {
  struct Case {
    // A record is 1016 bytes and a partial one at the end is dropped: 2 * 1016 + 500 = 2532 bytes
    // count as 2.
    size_t size;
    int32_t records;
  } cases[] = {{0, 0}, {1015, 0}, {1016, 1}, {2 * 1016 + 500, 2}, {7 * 1016, 7}};
  for (const Case& c : cases) {
    FakeFiles host;
    host.files["USERS.BBS"].bytes.assign(c.size, 0);
    UserFile users;
    ASSERT_EQ(OpenUserFile(host, UserFileDir{{0}, 0}, &users).error, 0);
    EXPECT_EQ(RecordCount(host, users), c.records) << c.size;
  }
}

// Sizes beyond 4 GiB are counted in 64 bits; more records than the 32-bit
// signed count holds fail rather than wrap round to a short count.
TEST(UsersBbs, RecordCountOfHugeFiles) {
  class SizedFiles : public FakeFiles {
   public:
    uint64_t size = 0;
    // Claims a huge size without holding the bytes.
    uint64_t Size(HostFile*) override { return size; }
  };
  const uint64_t kMax = 0x7FFFFFFF;
  // Past kMax records CountRecords fails with 13, kInvalidData, while RecordCount stays at kMax.
  // The limit is exact: kMax * 1016 + 1015 bytes still pass, and one byte more completes a record
  // too many.
  struct Case {
    uint64_t size;
    DosError error;
    int32_t total;    // from CountRecords, when it succeeds
    int32_t counter;  // RecordCount, for the counter
  } cases[] = {
      {5ull << 30, 0, 5284162, 5284162},  // 5 GiB: 5,284,162 records and 528 bytes
      {((1ull << 32) + 3) * 1016, 13, 0, static_cast<int32_t>(kMax)},  // 2^32 + 3 records, not 3
      {kMax * 1016 + 1015, 0, static_cast<int32_t>(kMax), static_cast<int32_t>(kMax)},
      {(kMax + 1) * 1016, 13, 0, static_cast<int32_t>(kMax)},
      {~0ull, 13, 0, static_cast<int32_t>(kMax)},
  };
  for (const Case& c : cases) {
    SizedFiles host;
    // Indexing alone makes an empty entry, enough for the open to succeed.
    host.files["USERS.BBS"];
    host.size = c.size;
    UserFile users;
    ASSERT_EQ(OpenUserFile(host, UserFileDir{{0}, 0}, &users).error, 0);
    int32_t total = -1;
    Failure f = CountRecords(host, users, &total);
    EXPECT_EQ(f.error, c.error) << c.size;
    if (f.error) {
      EXPECT_EQ(f.step, Step::kUsersCount) << c.size;
    } else {
      EXPECT_EQ(total, c.total) << c.size;
    }
    // Checked after a failed CountRecords too, as RecordCount has no way to report an error.
    EXPECT_EQ(RecordCount(host, users), c.counter) << c.size;
  }
}

TEST(UsersBbs, RecordsAreReadWholeInOrderAndAShortOneFails) {
  FakeFiles host;
  bbs_fixture::Bytes all = bbs_fixture::Concat(
      {bbs_fixture::UserRecord("One", "1", "11"), bbs_fixture::UserRecord("Two", "2", "22")});
  // A tail of 500 bytes, less than a record, follows the two whole ones.
  all.resize(all.size() + 500, 0x55);
  host.files["USERS.BBS"].bytes = all;
  UserFile users;
  ASSERT_EQ(OpenUserFile(host, UserFileDir{{0}, 0}, &users).error, 0);
  UserRecord r;
  ASSERT_EQ(ReadNextRecord(host, users, &r).error, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Name(r).bytes), Name(r).length), "One");
  // Nothing seeks between the calls: each read goes on where the last one ended.
  ASSERT_EQ(ReadNextRecord(host, users, &r).error, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Phone1(r).bytes), Phone1(r).length), "2");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Phone2(r).bytes), Phone2(r).length), "22");
  Failure f = ReadNextRecord(host, users, &r);  // only 500 bytes are left
  EXPECT_EQ(f.error, 100);
  EXPECT_EQ(f.step, Step::kUsersRead);
}

}  // namespace
}  // namespace phoneidx
