// Real faults, not mocks: full and read-only file systems, wrong kinds of
// file, no descriptors left, a user file that changes under the run, signals
// from outside, and hostile bytes. Mounting needs root; CI runs as root and
// sets PHONEIDX_FAULTS_REQUIRED so that nothing is skipped there.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fixture_bbs.h"
#include "pty_session.h"
#include "run_program.h"
#include "target.h"

namespace {

using bbs_fixture::Bytes;
using fixture_bbs::Bbs;
using fixture_bbs::ExpectedIndex;
using fixture_bbs::kUsers;
using fixture_bbs::IsZeroRecordPrefix;
using fixture_bbs::ReferenceKey;
using fixture_bbs::User;
using fixture_bbs::UsersBbs;
using fixture_bbs::ZeroRecords;
using test_run::Exists;
using test_run::Options;
using test_run::ReadFile;
using test_run::Result;
using test_run::TempDir;
using test_target::RunErrorLine;

const char kProgram[] = PHONEIDX_BINARY;

// Under Wine (PHONEIDX_TEST_WINE_EXE) the Windows build meets the same fault.
Result RunOn(const std::string& home, Options options = Options()) {
  options.args = {home};
  return test_target::Run(kProgram, options);
}

bool IsPrefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// A tmpfs of a given size mounted on a fresh folder, gone again at the end.
class Mount {
 public:
  explicit Mount(const std::string& options) {
    ok_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (ok_) chmod(dir_.path().c_str(), 0777);
  }
  ~Mount() {
    if (ok_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  bool MakeReadOnly() {
    return mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  std::string operator/(const std::string& rel) const { return dir_ / rel; }
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  bool ok_ = false;
};

#define NEED_MOUNT(m)                                                          \
  do {                                                                         \
    if (!(m).ok()) {                                                           \
      if (std::getenv("PHONEIDX_FAULTS_REQUIRED")) FAIL() << "cannot mount";   \
      GTEST_SKIP() << "mounting a tmpfs needs root";                           \
    }                                                                          \
  } while (0)

// Which key write a failure at byte `size` of PHONE.IDX belongs to.
std::string KeyWriteLocation(size_t size) {
  if (size == 0) return "0003:0002";
  static const char* const kKeys[] = {"0003:0003", "0003:0004", "0003:0005"};
  return kKeys[((size - 4) % 12) / 4];
}

TEST(Faults, FullDiskLeavesATruePrefix) {
  struct Case {
    const char* what;
    const char* size;
    size_t config_bytes;  // fills the disk before PHONE.IDX
  } cases[] = {
      {"part-way", "size=16k", 2000},
      {"at the signature", "size=4k", 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mount disk(c.size);
    NEED_MOUNT(disk);
    TempDir users_dir;
    std::vector<User> users;
    for (int k = 0; k < 3000; ++k) users.push_back({"User " + std::to_string(k), std::to_string(k * 7), "x"});
    bbs_fixture::WriteFile(users_dir / "USERS.BBS", UsersBbs(users));
    bbs_fixture::WriteFile(disk / "CONFIG.PRO",
                           bbs_fixture::ConfigPro(test_target::ForProgram(users_dir.path() + "/"), c.config_bytes));
    Result r = RunOn(disk.path());
    EXPECT_EQ(r.status, 101);
    const std::string index = ReadFile(disk / "PHONE.IDX");
    EXPECT_TRUE(Exists(disk / "PHONE.IDX"));
    EXPECT_TRUE(IsPrefix(index, ExpectedIndex(users))) << index.size();
    EXPECT_LT(index.size(), ExpectedIndex(users).size());
    EXPECT_EQ(r.out, RunErrorLine(101, KeyWriteLocation(index.size())));
  }
}

// A file-size limit (`ulimit -f`, a quota on one file) is a write that
// stores fewer bytes than asked, as on a full disk: 101 at the key write
// that met it, never death by SIGXFSZ.
TEST(Faults, FileSizeLimitIsAWriteError) {
  SKIP_UNDER_WINE("the limit is the POSIX host's");
  struct Case {
    const char* what;
    long limit;
  } cases[] = {{"at the signature", 0}, {"inside a key", 1002}, {"at an entry's edge", 4 + 12 * 50}};
  std::vector<User> users;
  for (int k = 0; k < 3000; ++k) users.push_back({"User " + std::to_string(k), std::to_string(k * 7), "x"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs(users);
    const std::string config = ReadFile(bbs.home + "/CONFIG.PRO"), users_bbs = ReadFile(bbs.home + "/MSGBASE/USERS.BBS");
    Options options;
    options.file_size = c.limit;
    Result r = RunOn(bbs.home, options);
    EXPECT_EQ(r.status, 101) << r.err;
    const std::string index = ReadFile(bbs.home + "/PHONE.IDX");
    EXPECT_EQ(index.size(), static_cast<size_t>(c.limit));
    EXPECT_TRUE(IsPrefix(index, ExpectedIndex(users)));
    EXPECT_EQ(r.out, RunErrorLine(101, KeyWriteLocation(index.size())));
    EXPECT_EQ(ReadFile(bbs.home + "/CONFIG.PRO"), config);
    EXPECT_EQ(ReadFile(bbs.home + "/MSGBASE/USERS.BBS"), users_bbs);
  }
}

TEST(Faults, ReadOnlyMounts) {
  {
    SCOPED_TRACE("home read-only: CONFIG.PRO cannot be opened for writing");
    Mount home("size=1m");
    NEED_MOUNT(home);
    TempDir users_dir;
    bbs_fixture::WriteFile(users_dir / "USERS.BBS", UsersBbs(kUsers));
    bbs_fixture::WriteFile(home / "CONFIG.PRO", bbs_fixture::ConfigPro(users_dir.path() + "/"));
    bbs_fixture::WriteFile(home / "PHONE.IDX", Bytes(5, 9));
    ASSERT_TRUE(home.MakeReadOnly());
    Result r = RunOn(home.path());
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, RunErrorLine(5, "0001:0001"));
    EXPECT_EQ(ReadFile(home / "PHONE.IDX"), std::string(5, 9));
  }
  {
    SCOPED_TRACE("user-file directory read-only");
    Mount users_dir("size=1m");
    NEED_MOUNT(users_dir);
    TempDir home;
    bbs_fixture::WriteFile(users_dir / "USERS.BBS", UsersBbs(kUsers));
    bbs_fixture::WriteFile(home / "CONFIG.PRO", bbs_fixture::ConfigPro(users_dir.path() + "/"));
    ASSERT_TRUE(users_dir.MakeReadOnly());
    Result r = RunOn(home.path());
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, RunErrorLine(5, "0002:0001"));
    EXPECT_FALSE(Exists(home / "PHONE.IDX"));
  }
}

TEST(Faults, WrongKindsOfFile) {
  struct Case {
    const char* what;
    void (*make)(const Bbs&);
    int number;
    const char* location;
  } cases[] = {
      {"USERS.BBS is a directory",
       [](const Bbs& b) {
         unlink((b.home + "/MSGBASE/USERS.BBS").c_str());
         mkdir((b.home + "/MSGBASE/USERS.BBS").c_str(), 0777);
       },
       5, "0002:0001"},
      {"CONFIG.PRO is a link loop",
       [](const Bbs& b) {
         unlink((b.home + "/CONFIG.PRO").c_str());
         symlink("LOOP", (b.home + "/CONFIG.PRO").c_str());
         symlink("CONFIG.PRO", (b.home + "/LOOP").c_str());
       },
       3, "0001:0001"},
      {"USERS.BBS is a dangling link",
       [](const Bbs& b) {
         unlink((b.home + "/MSGBASE/USERS.BBS").c_str());
         symlink("/nonexistent/USERS.BBS", (b.home + "/MSGBASE/USERS.BBS").c_str());
       },
       2, "0002:0001"},
      {"CONFIG.PRO is a FIFO",
       [](const Bbs& b) {
         unlink((b.home + "/CONFIG.PRO").c_str());
         mkfifo((b.home + "/CONFIG.PRO").c_str(), 0666);
       },
       5, "0001:0001"},
      {"PHONE.IDX is a FIFO",
       [](const Bbs& b) { mkfifo((b.home + "/PHONE.IDX").c_str(), 0666); }, 5, "0003:0001"},
      {"PHONE.IDX is a device",
       [](const Bbs& b) { symlink("/dev/null", (b.home + "/PHONE.IDX").c_str()); }, 5, "0003:0001"},
      {"the home is a file",
       [](const Bbs& b) {
         bbs_fixture::WriteFile(b.home + "/MSGBASE/X", Bytes(1, 0));
         bbs_fixture::WriteFile(b.home + "/CONFIG.PRO", bbs_fixture::ConfigPro(b.home + "/MSGBASE/X/"));
       },
       3, "0002:0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    c.make(bbs);
    Result r = RunOn(bbs.home);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.number);
    EXPECT_EQ(r.out, RunErrorLine(c.number, c.location));
  }
}

TEST(Faults, NoDescriptorLeft) {
  // With no terminal the program holds 0, 1 and 2; USERS.BBS takes the
  // last one, so the create step finds none. (Fewer and the program could
  // not even be loaded.)
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime needs descriptors of its own; the plain build
  // runs this case.
  GTEST_SKIP() << "not under the sanitizers";
#endif
#ifdef PHONEIDX_TEST_EMULATED
  // Under qemu-user the program is started by a shell script, and the shell
  // reads the script on a descriptor above the limit.
  GTEST_SKIP() << "not through the emulator's start script";
#endif
  Bbs bbs;
  bbs_fixture::WriteFile(bbs.home + "/PHONE.IDX", Bytes(3, 3));
  Options options;
  options.open_files = 4;
  Result r = RunOn(bbs.home, options);
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.out, RunErrorLine(4, "0003:0001"));
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), std::string(3, 3));
}

TEST(Faults, UserFileGrowsDuringTheRun) {
  const long records = 300000;
  ZeroRecords bbs(records);
  Options options;
  options.while_running = [&](pid_t) {
    EXPECT_TRUE(test_run::WaitForSize(bbs.home + "/PHONE.IDX", 4 + 12 * 1000)) << "the run did not get going";
    truncate((bbs.home + "/MSGBASE/USERS.BBS").c_str(), (records + 500) * 1016);
  };
  Result r = RunOn(bbs.home, options);
  EXPECT_EQ(r.status, 0);
  // N stays as taken; the counter shows the count at the moment it is drawn.
  EXPECT_NE(r.err.find("Processing user 300000/300500\r\nDone\r\n"), std::string::npos) << r.err;
  const std::string index = ReadFile(bbs.home + "/PHONE.IDX");
  EXPECT_EQ(index.size(), 4u + 12u * records);
  EXPECT_TRUE(IsZeroRecordPrefix(index));
}

TEST(Faults, UserFileCutShortDuringTheRun) {
  const long records = 300000;
  ZeroRecords bbs(records);
  Options options;
  options.while_running = [&](pid_t) {
    EXPECT_TRUE(test_run::WaitForSize(bbs.home + "/PHONE.IDX", 4 + 12 * 2000)) << "the run did not get going";
    truncate((bbs.home + "/MSGBASE/USERS.BBS").c_str(), 1000 * 1016);
  };
  Result r = RunOn(bbs.home, options);
  EXPECT_EQ(r.status, 100);
  EXPECT_EQ(r.out, RunErrorLine(100, "0002:0002"));
  const std::string index = ReadFile(bbs.home + "/PHONE.IDX");
  EXPECT_TRUE(IsZeroRecordPrefix(index));
  EXPECT_EQ((index.size() - 4) % 12, 0u);  // the failing read came before its keys
  EXPECT_LT(index.size(), 4u + 12u * records);
}

// Sparse user files beyond 4 GiB: 5 GiB is counted whole (the run is
// stopped part-way, the counter shows the total); one with more records than
// the 32-bit signed count holds fails at the count, never a short index.
TEST(Faults, HugeUserFiles) {
  {
    SCOPED_TRACE("5 GiB");
    ZeroRecords bbs(0);
    ASSERT_EQ(truncate((bbs.home + "/MSGBASE/USERS.BBS").c_str(), off_t{5} << 30), 0);
    Options options;
    options.while_running = [&](pid_t pid) {
      EXPECT_TRUE(test_run::WaitForSize(bbs.home + "/PHONE.IDX", 4 + 12 * 1000)) << "the run did not get going";
      kill(pid, SIGINT);
    };
    Result r = RunOn(bbs.home, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("/5284162^C\r\n"), std::string::npos) << r.err;
    EXPECT_TRUE(IsZeroRecordPrefix(ReadFile(bbs.home + "/PHONE.IDX")));
  }
  {
    SCOPED_TRACE("2^31 records");
    ZeroRecords bbs(0);
    if (truncate((bbs.home + "/MSGBASE/USERS.BBS").c_str(), (off_t{1} << 31) * 1016) != 0)
      GTEST_SKIP() << "this file system holds no sparse file of 2 TB";
    Result r = RunOn(bbs.home);
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.out, RunErrorLine(13, "0002:0004"));
    EXPECT_EQ(r.err.find("Done"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), std::string("\x30\x00\x00\xFA", 4));
  }
}

// Signals at random moments of the loop, on a real terminal.
TEST(Faults, EndedFromOutside) {
  std::mt19937 random(20261222);
  struct Case {
    int sig;
    int status;
    bool caret_c;
    bool restorable = true;  // SIGKILL cannot be caught: the terminal keeps the run's modes
  } cases[] = {{SIGINT, 255, true},
               {SIGQUIT, 255, true},
               {SIGTERM, 128 + SIGTERM, false},
               {SIGHUP, 128 + SIGHUP, false},
               {SIGSEGV, 128 + SIGSEGV, false},
               {SIGPIPE, 128 + SIGPIPE, false},
               {SIGKILL, 128 + SIGKILL, false, false}};
  ZeroRecords bbs(2000000);
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::to_string(c.sig) + " round " + std::to_string(round));
      unlink((bbs.home + "/PHONE.IDX").c_str());
      test_pty::Session s;
      s.Start(kProgram, {bbs.home}, {});
      ASSERT_TRUE(s.WaitForText("/2000000"));
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
      kill(s.Pid(), c.sig);
      ASSERT_EQ(s.WaitExit(), c.status);
      EXPECT_EQ(s.Stdout(), "");
      EXPECT_EQ(s.Row(6).find("^C") != std::string::npos, c.caret_c) << s.Row(6);
      if (c.restorable) {
        EXPECT_TRUE(s.ModesRestored());
      }
      EXPECT_TRUE(IsZeroRecordPrefix(ReadFile(bbs.home + "/PHONE.IDX")));
    }
  }
}

// Random bytes in every record: length bytes up to 255, bytes from 0x80 up
// and control bytes in names and phones.
TEST(Faults, HostileRecordBytes) {
  std::mt19937 random(7);
  Bytes file;
  std::string expected("\x30\x00\x00\xFA", 4);
  auto put = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) expected += static_cast<char>(v >> (8 * k));
  };
  for (int k = 0; k < 200; ++k) {
    Bytes record(1016);
    for (auto& b : record) b = static_cast<uint8_t>(random());
    if (k < 3) record[k == 0 ? 0 : k == 1 ? 387 : 403] = 255;  // the longest of each field
    auto field = [&](size_t at) { return std::string(record.begin() + at + 1, record.begin() + at + 1 + record[at]); };
    put(ReferenceKey(fixture_bbs::Upper(field(0))));
    put(ReferenceKey(fixture_bbs::Digits(field(403))));
    put(ReferenceKey(fixture_bbs::Digits(field(387))));
    file.insert(file.end(), record.begin(), record.end());
  }
  Bbs bbs;
  bbs_fixture::WriteFile(bbs.home + "/MSGBASE/USERS.BBS", file);
  Result r = RunOn(bbs.home);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), expected);
}

TEST(Faults, HostileDirectoryAndHomeStrings) {
  TempDir t;
  {
    SCOPED_TRACE("a directory field of 61 bytes and no NUL");
    std::string dir = "D\x01\x80\xFF" + std::string(56, 'd') + "/";  // control and high bytes too
    ASSERT_EQ(dir.size(), 61u);
    t.Dir(dir.substr(0, 60));
    bbs_fixture::WriteFile(t / (dir + "USERS.BBS"), UsersBbs(kUsers));
    t.Dir("home");
    Bytes config = bbs_fixture::ConfigPro("", 400, 0);
    std::copy(dir.begin(), dir.end(), config.begin() + 239);
    config[300] = 'X';  // the byte after the field is not part of it
    bbs_fixture::WriteFile(t / "home/CONFIG.PRO", config);
    Options options;
    options.cwd = t.path();
    Result r = RunOn(t / "home", options);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(t / "home/PHONE.IDX"), ExpectedIndex(kUsers));
  }
  {
    SCOPED_TRACE("a CONFIG.PRO of 0 bytes");
    Bbs bbs;
    bbs_fixture::WriteFile(bbs.home + "/CONFIG.PRO", Bytes());
    Result r = RunOn(bbs.home);
    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(r.out, RunErrorLine(100, "0001:0003"));
  }
  {
    SCOPED_TRACE("a home of exactly 255 characters from the environment");
    std::string home = t.path() + "/";
    while (home.size() < 255) home += std::string(std::min<size_t>(100, 254 - home.size()), 'h') + "/";
    home.pop_back();
    ASSERT_EQ(home.size(), 254u);
    home += "H";  // 255, no closing separator: the backslash is still added
    ASSERT_EQ(std::system(("mkdir -p '" + home + "'").c_str()), 0);
    bbs_fixture::WriteFile(home + "/CONFIG.PRO", bbs_fixture::ConfigPro(t.path() + "/u/"));
    t.Dir("u");
    bbs_fixture::WriteFile(t / "u/USERS.BBS", UsersBbs(kUsers));
    Options options;
    options.env = {{"PB", home}};
    Result r = test_run::Run(kProgram, options);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(home + "/PHONE.IDX"), ExpectedIndex(kUsers));
  }
}

}  // namespace
