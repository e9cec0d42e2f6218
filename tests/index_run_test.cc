/*
 * Runs the whole indexer through RunIndex on a FakeHost and checks what it leaves behind: exit
 * status, screen, "Runtime error" reports, the order of file steps and the bytes of PHONE.IDX. A
 * test first fills the host's files, environment, command tail or keys, then sets faults or a
 * break, and only then calls RunIndex with the host's roles. Faults are keyed by operation and
 * call number, and breaks by check number, so a changed order of file steps or screen writes
 * shifts those numbers. Tests that need a file to change during the run override the host's Read,
 * Size or Write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../tools/bbs_fixture.h"
#include "failure/failure.h"
#include "fake_host.h"
#include "index_run/index_run.h"

namespace phoneidx {
namespace {

// Five lines, so whatever is written next stands on row 6 as Row counts it, which is why the
// progress line is looked up there. The nine writes counted in KeyboardBreak also come from the
// banner.
const char kBanner[] =
    "Quilmore    - Phone number indexer  (C) 2026 the phoneidx developers\n"
    "Version 2.0 - Can't be used with Quilmore prior to version 0.30final\n"
    "---------------------------------------------------------------------\n"
    "\n"
    "Writing PHONE.IDX\n";

// C:\BBS\ with its user file in C:\BBS\MSGBASE\ and `records` users.
void SetUpBbs(FakeHost& host, int records) {
  // CONFIG.PRO is what leads the run to MSGBASE for the users, while PHONE.IDX is created beside
  // CONFIG.PRO in the home directory.
  host.files["C:\\BBS\\CONFIG.PRO"].bytes = bbs_fixture::ConfigPro("C:\\BBS\\MSGBASE\\");
  std::vector<bbs_fixture::Bytes> all;
  for (int k = 0; k < records; ++k)
    all.push_back(bbs_fixture::UserRecord("User " + std::to_string(k), "555-01" + std::to_string(k), ""));
  host.files["C:\\BBS\\MSGBASE\\USERS.BBS"].bytes = bbs_fixture::Concat(all);
  // Stored without a closing backslash, so the runs that use this setup also depend on one being
  // added.
  host.env["PROBOARD"] = "C:\\BBS";
}

// The keys of an answer typed at the prompt, ended by Enter (0Dh). An empty text therefore gives a
// single Enter, not an absence of keys.
std::vector<Key> Typed(const std::string& text) {
  std::vector<Key> keys;
  for (unsigned char c : text) keys.push_back(FakeHost::Char(c));
  keys.push_back(FakeHost::Char(0x0D));
  return keys;
}

TEST(IndexRun, WholeRunDialogueStepsAndIndex) {
  FakeHost host;
  SetUpBbs(host, 3);
  EXPECT_EQ(RunIndex(host.roles()), 0);
  EXPECT_EQ(host.ScreenText(), std::string(kBanner) + "Processing user 3/3\nDone\n\n\n");  // and the cursor's row
  EXPECT_TRUE(host.reports.empty());
  // The order matters as much as the content: CONFIG.PRO is closed before the user file is opened,
  // and the user file must open before PHONE.IDX is created, so a missing USERS.BBS cannot cost an
  // existing index.
  std::vector<std::string> expected = {
      "open C:\\BBS\\CONFIG.PRO", "seek 239", "read 61", "close C:\\BBS\\CONFIG.PRO",
      "open C:\\BBS\\MSGBASE\\USERS.BBS", "create C:\\BBS\\PHONE.IDX", "write 4"};
  // Each user costs one read of a whole 1016-byte record and three writes of one 4-byte key, which
  // makes 12 index bytes a user after the 4-byte signature: 40 bytes for three users.
  for (int k = 0; k < 3; ++k)
    expected.insert(expected.end(), {"read 1016", "write 4", "write 4", "write 4"});
  expected.insert(expected.end(), {"close C:\\BBS\\MSGBASE\\USERS.BBS", "close C:\\BBS\\PHONE.IDX"});
  EXPECT_EQ(host.steps, expected);
  EXPECT_EQ(host.files["C:\\BBS\\PHONE.IDX"].bytes.size(), 4u + 12u * 3u);
}

TEST(IndexRun, EmptyUserFileGivesSignatureOnly) {
  FakeHost host;
  SetUpBbs(host, 0);
  // One byte short of a record, so the count is 1015 / 1016 = 0. The incomplete record is neither
  // read nor reported as an error, and no counter is drawn.
  host.files["C:\\BBS\\MSGBASE\\USERS.BBS"].bytes.assign(1015, 0);
  EXPECT_EQ(RunIndex(host.roles()), 0);
  EXPECT_EQ(host.ScreenText(), std::string(kBanner) + "Processing user \nDone\n\n\n");
  EXPECT_EQ(host.files["C:\\BBS\\PHONE.IDX"].bytes, (std::vector<uint8_t>{0x30, 0x00, 0x00, 0xFA}));
}

TEST(IndexRun, EveryCounterDrawnWhenTheScreenIsAlwaysDue) {
  FakeHost host;
  SetUpBbs(host, 12);
  host.refresh_always = true;
  EXPECT_EQ(RunIndex(host.roles()), 0);
  EXPECT_EQ(host.Row(6), "Processing user 12/12");
  EXPECT_GE(host.refreshes, 12);
  // The number after the slash is worked out anew for each counter drawn, so every drawn counter
  // asks for the file size once more.
  EXPECT_EQ(host.size_calls, 1 + 12);  // the total once, then one per counter shown
}

TEST(IndexRun, HeldBackCountersCostNoSizeCheck) {
  FakeHost host;
  SetUpBbs(host, 50);
  EXPECT_EQ(RunIndex(host.roles()), 0);
  EXPECT_EQ(host.Row(6), "Processing user 50/50");
  // With the screen not due, the counters in between are skipped together with their size calls.
  // The last one is drawn regardless, so the line still ends at 50/50.
  EXPECT_EQ(host.size_calls, 2);  // the total, and the last counter
}

TEST(IndexRun, CounterShowsTheCountOfTheMomentAndOverwritesInPlace) {
  // The file grows while it is read: N stays as taken, the counter tells the
  // truth. A longer counter left behind is not cleared.
  class GrowingHost : public FakeHost {
   public:
    DosError Read(HostFile* file, void* buffer, size_t size, size_t* done) override {
      DosError e = FakeFiles::Read(file, buffer, size, done);
      // Only record reads are 1016 bytes, so the 61-byte read of CONFIG.PRO does not trigger the
      // growth. The loop limit was taken as 2 before the first record, hence two records in the
      // index (4 + 24 bytes) although the counter ends at 2/20.
      if (size == 1016) files["C:\\BBS\\MSGBASE\\USERS.BBS"].bytes.resize(20 * 1016);
      return e;
    }
  } host;
  SetUpBbs(host, 2);
  host.refresh_always = true;
  EXPECT_EQ(RunIndex(host.roles()), 0);
  EXPECT_EQ(host.Row(6), "Processing user 2/20");
  EXPECT_EQ(host.files["C:\\BBS\\PHONE.IDX"].bytes.size(), 4u + 24u);
}

TEST(IndexRun, HomeDirectoryResolution) {
  // Precedence is the argument, then PROBOARD, then PB, then the prompt, and an empty or blank
  // value falls through to the next. A backslash is added unless the value already ends in one; a
  // forward slash does not count.
  struct Case {
    const char* label;
    std::map<std::string, std::string> env;
    std::string tail;
    std::string typed;  // empty: nothing is asked
    std::string config_opened;
  } cases[] = {
      {"PROBOARD first", {{"PROBOARD", "C:\\BBS\\"}, {"PB", "D:\\OTHER\\"}}, "", "", "C:\\BBS\\CONFIG.PRO"},
      {"PB when PROBOARD is empty", {{"PROBOARD", ""}, {"PB", "D:\\OTHER"}}, "", "", "D:\\OTHER\\CONFIG.PRO"},
      {"the argument wins", {{"PROBOARD", "C:\\BBS\\"}, {"PB", "D:\\X"}}, "E:\\ARG", "", "E:\\ARG\\CONFIG.PRO"},
      {"first argument only, split at blanks and controls", {}, " \t E:\\A\x01rest more", "", "E:\\A\\CONFIG.PRO"},
      {"values kept as stored, blanks too", {{"PB", " c:\\my bbs "}}, "", "", " c:\\my bbs \\CONFIG.PRO"},
      {"a slash still gets a backslash", {{"PB", "/srv/bbs/"}}, "", "", "/srv/bbs/\\CONFIG.PRO"},
      {"a blank tail is no argument", {{"PB", "C:\\B"}}, "   ", "", "C:\\B\\CONFIG.PRO"},
      {"typed answer", {}, "", "C:\\BBS", "C:\\BBS\\CONFIG.PRO"},
      {"typed answer keeps its trailing blank", {}, "", "C:\\BBS ", "C:\\BBS \\CONFIG.PRO"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.env = c.env;
    host.tail = c.tail;
    if (!c.typed.empty()) host.keys = Typed(c.typed);
    // No files are set up, so each run ends with status 2 at its first open. The name it tried to
    // open is the evidence of which directory was chosen.
    EXPECT_EQ(RunIndex(host.roles()), 2) << c.label;  // no CONFIG.PRO anywhere
    // Stops the test before element 0 of an empty list is read below.
    ASSERT_FALSE(host.opened_names.empty()) << c.label;
    EXPECT_EQ(host.opened_names[0], c.config_opened) << c.label;
    // The spelling is that of the prompt's own text; correcting it in one place only would make
    // this search miss.
    bool asked = host.ScreenText().find("environnement") != std::string::npos;
    EXPECT_EQ(asked, !c.typed.empty()) << c.label;
  }
}

TEST(IndexRun, PromptWhenNothingNamesTheHome) {
  FakeHost host;
  host.keys = Typed("");
  EXPECT_EQ(RunIndex(host.roles()), 2);
  EXPECT_EQ(host.opened_names.at(0), "\\CONFIG.PRO");  // the root of the current drive
  EXPECT_EQ(host.ScreenText(), std::string(kBanner) +
                                   "No ProBoard environnement variable found. Please type the "
                                   "complete path of\nyour ProBoard BBS: \n\n");
  EXPECT_EQ(host.reports, std::vector<std::string>{"Runtime error 002 at 0001:0001."});
}

TEST(IndexRun, LongHomeDirectories) {
  // 255 characters: the backslash is added all the same.
  FakeHost full;
  // The longest value accepted. The limit applies to the value itself, before the backslash and
  // file name are joined to it.
  full.env["PROBOARD"] = std::string(255, 'h');
  EXPECT_EQ(RunIndex(full.roles()), 2);
  EXPECT_EQ(full.opened_names.at(0), std::string(255, 'h') + "\\CONFIG.PRO");

  // Longer values are never cut to open some other directory's files.
  for (const char* where : {"PROBOARD", "PB", "argument"}) {
    // One character over the limit, for each source in turn. The run must end with status 3 before
    // any file step, which the empty step list shows.
    FakeHost host;
    std::string value(256, 'h');
    if (std::string(where) == "argument") host.tail = value; else host.env[where] = value;
    EXPECT_EQ(RunIndex(host.roles()), 3) << where;
    EXPECT_TRUE(host.steps.empty()) << where;
    EXPECT_EQ(host.reports, std::vector<std::string>{"Runtime error 003 at 0001:0001."}) << where;
  }
}

TEST(IndexRun, EachFailedStepHasItsOwnLineAndStatus) {
  struct Case {
    const char* op;
    int call;
    DosError error;
    bool index_created;
  } cases[] = {
      {"open", 1, 2, false},    {"seek", 1, 6, false},    {"read", 1, 5, false},
      {"close", 1, 6, false},   {"open", 2, 3, false},    {"create", 1, 4, false},
      {"write", 1, 150, true},  {"read", 2, 162, true},   {"write", 2, 5, true},
      {"write", 3, 152, true},  {"write", 4, 19, true},   {"close", 2, 6, true},
      {"close", 3, 5, true},
  };
  // Collects the address part of each report. A set drops duplicates, so its final size equals the
  // number of cases only if no two steps report the same address.
  std::set<std::string> locations;
  for (const Case& c : cases) {
    FakeHost host;
    SetUpBbs(host, 1);
    // Three recognisable bytes that tell whether the old index survived. Failures up to and
    // including the create must leave them; from the first write on they are gone.
    host.files["C:\\BBS\\PHONE.IDX"].bytes = {1, 2, 3};  // an earlier index
    // Calls are counted per operation over the whole run. With one user, close 1 is CONFIG.PRO,
    // close 2 USERS.BBS and close 3 PHONE.IDX; write 1 is the signature and writes 2 to 4 are the
    // user's keys.
    host.faults[{c.op, c.call}] = c.error;
    EXPECT_EQ(RunIndex(host.roles()), c.error) << c.op << c.call;
    ASSERT_EQ(host.reports.size(), 1u) << c.op << c.call;
    char number[4];
    snprintf(number, sizeof number, "%03d", c.error);
    const std::string& line = host.reports[0];
    // "Runtime error " is 14 characters, the number 3 and the blank 1, which makes 18. Skipping
    // "at " as well puts the address at position 21, where the next substr starts.
    EXPECT_EQ(line.substr(0, 18), std::string("Runtime error ") + number + " ") << line;
    locations.insert(line.substr(21));
    EXPECT_EQ(host.files["C:\\BBS\\PHONE.IDX"].bytes != (std::vector<uint8_t>{1, 2, 3}), c.index_created)
        << c.op << c.call;
    EXPECT_EQ(host.ScreenText().find("Done"), std::string::npos);
  }
  EXPECT_EQ(locations.size(), sizeof cases / sizeof cases[0]) << "locations must differ by step";
}

TEST(IndexRun, ShortTransfers) {
  FakeHost reader;
  SetUpBbs(reader, 2);
  reader.files["C:\\BBS\\MSGBASE\\USERS.BBS"].bytes.resize(1016 + 1016);
  class ShrinkingHost : public FakeHost {
   public:
    DosError Read(HostFile* file, void* buffer, size_t size, size_t* done) override {
      // The size test comes first so that only record reads are counted. On the second one the
      // file shrinks to 1016 + 10 bytes, leaving 10 bytes where a full record was expected.
      if (size == 1016 && ++records == 2) files["C:\\BBS\\MSGBASE\\USERS.BBS"].bytes.resize(1016 + 10);
      return FakeFiles::Read(file, buffer, size, done);
    }
    int records = 0;
  } host;
  SetUpBbs(host, 2);
  EXPECT_EQ(RunIndex(host.roles()), 100);
  EXPECT_EQ(host.reports, std::vector<std::string>{"Runtime error 100 at 0002:0002."});
  // A total of 1 can only come from a size taken after the second read shrank the file, so the
  // counter is drawn between that read and the report of its failure.
  EXPECT_EQ(host.Row(6), "Processing user 2/1");  // the counter, then the failure
  EXPECT_EQ(host.files["C:\\BBS\\PHONE.IDX"].bytes.size(), 4u + 12u);

  FakeHost full;
  SetUpBbs(full, 3);
  // Room for the signature, the first user's 12 bytes and 6 more: the second user's name key fits
  // whole, and the next key gets 2 of its 4 bytes. That short write ends the run with 101, and the
  // 6 bytes stay in the file.
  full.disk_room = 4 + 12 + 6;
  EXPECT_EQ(RunIndex(full.roles()), 101);
  EXPECT_EQ(full.reports, std::vector<std::string>{"Runtime error 101 at 0003:0004."});
  EXPECT_EQ(full.files["C:\\BBS\\PHONE.IDX"].bytes.size(), 4u + 12u + 6u);
}

TEST(IndexRun, KeyboardBreak) {
  // During the banner: nothing is opened.
  FakeHost early;
  SetUpBbs(early, 3);
  // Breaks are set by the number of the check that sees them. The second check falls within the
  // banner's nine writes, so the step list must stay empty.
  early.break_at_check = 2;
  EXPECT_EQ(RunIndex(early.roles()), 255);
  EXPECT_TRUE(early.steps.empty());
  EXPECT_TRUE(early.reports.empty());
  EXPECT_EQ(early.discards, 1);
  EXPECT_NE(early.ScreenText().find("^C\n"), std::string::npos);

  // During the file steps of CONFIG.PRO and USERS.BBS, where nothing is
  // written to the screen: noticed before PHONE.IDX is created.
  FakeHost before_create;
  SetUpBbs(before_create, 3);
  before_create.files["C:\\BBS\\PHONE.IDX"].bytes = {1, 2, 3};
  before_create.break_at_check = 9 + 1;  // banner writes, the look before the create
  EXPECT_EQ(RunIndex(before_create.roles()), 255);
  EXPECT_EQ(before_create.steps.back(), "open C:\\BBS\\MSGBASE\\USERS.BBS");
  EXPECT_EQ(before_create.files["C:\\BBS\\PHONE.IDX"].bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(before_create.Row(6), "^C");
  EXPECT_TRUE(before_create.reports.empty());

  // A failed step with a break waiting ends as the break (an interrupted
  // call, DOS's Ctrl-C), with no "Runtime error" line.
  FakeHost failed;
  SetUpBbs(failed, 3);
  // Without the break this run would end with status 162 and a report; the waiting break replaces
  // both with 255 and "^C".
  failed.faults[{"open", 2}] = 162;
  failed.break_at_check = 9 + 1;  // banner writes, the look after the failure
  EXPECT_EQ(RunIndex(failed.roles()), 255);
  EXPECT_TRUE(failed.reports.empty());
  EXPECT_EQ(failed.Row(6), "^C");

  // In the loop: noticed after the counter, nothing more is read.
  FakeHost loop;
  SetUpBbs(loop, 3);
  loop.break_at_check = 9 + 1 + 1 + 2;  // banner writes, the look before the create, "Processing user ", two counters
  EXPECT_EQ(RunIndex(loop.roles()), 255);
  EXPECT_EQ(loop.Row(6), "Processing user 2/3^C");
  // The break seen at the second counter comes before the second user's keys are written, so the
  // index holds the signature and one complete entry.
  EXPECT_EQ(loop.files["C:\\BBS\\PHONE.IDX"].bytes.size(), 4u + 12u);
  EXPECT_TRUE(loop.reports.empty());

  // At the prompt: the answer is not used.
  FakeHost prompt;
  prompt.keys = {FakeHost::Char('C'), FakeHost::BreakKey()};
  EXPECT_EQ(RunIndex(prompt.roles()), 255);
  EXPECT_TRUE(prompt.steps.empty());
  // The keyboard must be released on this way out too, not only after a finished answer.
  EXPECT_FALSE(prompt.keys_active);
  EXPECT_EQ(prompt.Row(7), "your ProBoard BBS: C^C");
}

// Every step's failure, each reported at the location the table in
// src/failure gives that step; no two steps share one.
TEST(IndexRun, EveryStepFailsAtItsOwnLocation) {
  // A USERS.BBS too large for the record count makes the count fail.
  class HugeUserFile : public FakeHost {
   public:
    bool huge = false;
    uint64_t Size(HostFile* file) override {
      // 2^31 whole records, one more than a signed 32-bit count can hold (2147483647). Only the
      // reported size is inflated; the stored file keeps its three records.
      return huge && file->name.find("USERS.BBS") != std::string::npos ? (uint64_t{1} << 31) * 1016
                                                                         : FakeHost::Size(file);
    }
  };
  struct HowToFail {
    Step step;
    const char* op;  // nullptr: a USERS.BBS too large to count
    int call;
    DosError error;
  } ways[] = {
      {Step::kConfigOpen, "open", 1, 2},       {Step::kConfigSeek, "seek", 1, 6},
      {Step::kConfigRead, "read", 1, 162},     {Step::kConfigClose, "close", 1, 6},
      {Step::kUsersOpen, "open", 2, 3},        {Step::kUsersRead, "read", 3, 100},
      {Step::kUsersClose, "close", 2, 162},    {Step::kUsersCount, nullptr, 0, 13},
      {Step::kIndexCreate, "create", 1, 5},    {Step::kIndexSignature, "write", 1, 150},
      {Step::kIndexNameKey, "write", 5, 101},  {Step::kIndexPhone2Key, "write", 6, 152},
      {Step::kIndexPhone1Key, "write", 7, 5},  {Step::kIndexClose, "close", 3, 162},
  };
  std::set<std::string> locations;
  // Goes through the steps rather than the table, so a step added to the enum without a row here
  // stops the test at the ASSERT below instead of going unnoticed.
  for (int k = 0; k < kStepCount; ++k) {
    const Step step = static_cast<Step>(k);
    const HowToFail* way = nullptr;
    for (const HowToFail& w : ways)
      if (w.step == step) way = &w;
    ASSERT_NE(way, nullptr) << "no case makes step " << k << " fail";
    HugeUserFile host;
    SetUpBbs(host, 3);
    if (way->op) {
      // With three users, write 1 is the signature and writes 2 to 4 belong to the first user, so
      // writes 5, 6 and 7 in the table are the second user's name, phone2 and phone1 keys. Read 3
      // is likewise the second record.
      host.faults[{way->op, way->call}] = way->error;
    } else {
      host.huge = true;
    }
    EXPECT_EQ(RunIndex(host.roles()), way->error) << k;
    const Location at = LocationOf(step);
    char expected[40];
    snprintf(expected, sizeof expected, "Runtime error %03d at %04X:%04X.", way->error, at.segment, at.offset);
    EXPECT_EQ(host.reports, std::vector<std::string>{expected}) << k;
    EXPECT_EQ(host.ScreenText().find("Done"), std::string::npos) << k;
    locations.insert(std::string(expected).substr(21));
  }
  EXPECT_EQ(locations.size(), static_cast<size_t>(kStepCount)) << "locations must differ by step";
}

// A USERS.BBS of 5 GiB, counted in 64 bits: every record read and keyed,
// the counter's total right.
TEST(IndexRun, FiveGibibyteUserFile) {
  class SparseHost : public FakeHost {
   public:
    // 5368709120 / 1016 gives 5284162 whole records and 528 bytes over, which are ignored. A size
    // cut to 32 bits would be 1 GiB and give only 1056832 records.
    const uint64_t kSize = 5ull << 30;
    uint64_t index_bytes = 0, records_read = 0;
    uint64_t Size(HostFile* file) override {
      return file->name.find("USERS.BBS") != std::string::npos ? kSize : FakeHost::Size(file);
    }
    DosError Read(HostFile* file, void* buffer, size_t size, size_t* done) override {
      // CONFIG.PRO must still be read from the stored files, or the run would not find its user
      // file; only record-sized reads are answered with zeros.
      if (size != 1016) return FakeHost::Read(file, buffer, size, done);
      memset(buffer, 0, size);
      ++records_read;
      *done = size;
      return 0;
    }
    // Counts the bytes and drops them, so the index of some 63 MB is never held in memory.
    DosError Write(HostFile*, const void*, size_t size, size_t* done) override {
      index_bytes += size;
      *done = size;
      return 0;
    }
  } host;
  SetUpBbs(host, 0);
  EXPECT_EQ(RunIndex(host.roles()), 0);
  EXPECT_EQ(host.records_read, 5284162u);
  EXPECT_EQ(host.index_bytes, 4u + 12u * 5284162u);
  EXPECT_EQ(host.Row(6), "Processing user 5284162/5284162");
}

TEST(RunErrorLine, Format) {
  char line[40];
  size_t n = FormatRunError(Failure{2, Step::kConfigOpen}, line);
  // The returned length bounds the string, so the check covers exactly the characters the
  // formatter claims to have written.
  EXPECT_EQ(std::string(line, n), "Runtime error 002 at 0001:0001.");
  n = FormatRunError(Failure{162, Step::kIndexClose}, line);
  EXPECT_EQ(std::string(line, n), "Runtime error 162 at 0003:0006.");
}

}  // namespace
}  // namespace phoneidx
