// The built program on small fixture folders, with no terminal: the
// dialogue then goes to standard error.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tools/bbs_fixture.h"
#include "fixture_bbs.h"
#include "run_program.h"
#include "target.h"

namespace {

using bbs_fixture::Bytes;
using fixture_bbs::Bbs;
using fixture_bbs::ExpectedIndex;
using fixture_bbs::kUsers;
using fixture_bbs::User;
using fixture_bbs::UsersBbs;
using test_run::Exists;
using test_run::Options;
using test_run::ReadFile;
using test_run::Result;
using test_run::TempDir;
using test_target::RunErrorLine;

const char kProgram[] = PHONEIDX_BINARY;

const std::string kBanner =
    "Quilmore    - Phone number indexer  (C) 2026 the phoneidx developers\r\n"
    "Version 2.0 - Can't be used with Quilmore prior to version 0.30final\r\n"
    "---------------------------------------------------------------------\r\n"
    "\r\n"
    "Writing PHONE.IDX\r\n";
const std::string kPrompt =
    "No ProBoard environnement variable found. Please type the complete path of\r\n"
    "your ProBoard BBS: \r\n";

Result RunWith(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
  Options options;
  options.args = args;
  options.env = env;
  return test_target::Run(kProgram, options);
}

TEST(IndexRun, WritesTheIndexAndTheDialogue) {
  Bbs bbs;
  Result r = RunWith({bbs.home});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kBanner + "Processing user 3/3\r\nDone\r\n\r\n");
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));

  // A second run over the same data gives the same bytes.
  EXPECT_EQ(RunWith({bbs.home}).status, 0);
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
}

TEST(IndexRun, WorkedKeysAppearInTheFile) {
  Bbs bbs({{"abc", "12345", ""}, {"ABC", "123-456-789", "(123) 456 789"}});
  ASSERT_EQ(RunWith({bbs.home}).status, 0);
  const std::string expected = std::string("\x30\x00\x00\xFA", 4) +
                               "\xB7\xFC\x7C\x5C" "\xFF\xFF\xFF\xFF" "\xE3\xC5\x0A\x34" +
                               "\xB7\xFC\x7C\x5C" "\xD9\xC6\x0B\x34" "\xD9\xC6\x0B\x34";
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), expected);
}

TEST(IndexRun, EmptyAndOddSizedUserFiles) {
  struct Case {
    size_t extra_bytes;
    size_t users;
    std::string counter;
  } cases[] = {{0, 0, ""}, {500, 0, ""}, {500, 2, "2/2"}, {1015, 1, "1/1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter + " +" + std::to_string(c.extra_bytes));
    std::vector<User> users(kUsers.begin(), kUsers.begin() + static_cast<long>(c.users));
    Bbs bbs(users);
    Bytes file = UsersBbs(users);
    file.resize(file.size() + c.extra_bytes, 0x41);
    bbs_fixture::WriteFile(bbs.home + "/MSGBASE/USERS.BBS", file);
    Result r = RunWith({bbs.home});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner + "Processing user " + c.counter + "\r\nDone\r\n\r\n");
    EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(users));
  }
}

// Which of the argument, PROBOARD and PB names the home directory.
TEST(IndexRun, HomeDirectoryPrecedence) {
  Bbs a, b, c;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const Bbs* used;
  } cases[] = {
      {"PROBOARD over PB", {}, {{"PROBOARD", a.home + "\\"}, {"PB", b.home}}, &a},
      {"PB alone", {}, {{"PB", b.home}}, &b},
      {"empty PROBOARD counts as unset", {}, {{"PROBOARD", ""}, {"PB", b.home}}, &b},
      {"argument over both", {c.home, "ignored"}, {{"PROBOARD", a.home}, {"PB", b.home}}, &c},
      {"argument over PROBOARD", {c.home}, {{"PROBOARD", a.home}}, &c},
      {"lower-case name is another variable", {}, {{"proboard", a.home}, {"PB", b.home}}, &b},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Windows' variables ignore case: there, proboard is PROBOARD.
    if (test_target::UnderWine() && k.env.count("proboard")) continue;
    for (const Bbs* bbs : {&a, &b, &c}) unlink((bbs->home + "/PHONE.IDX").c_str());
    Result r = RunWith(k.args, k.env);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const Bbs* bbs : {&a, &b, &c})
      EXPECT_EQ(Exists(bbs->home + "/PHONE.IDX"), bbs == k.used) << bbs->home;
  }
}

TEST(IndexRun, AsksForTheHomeWhenNothingNamesIt) {
  Bbs bbs;
  // No terminal: the answer is empty at once, so the home is "\", the root.
  Result r = RunWith({});
  // The POSIX host adds where it looked (Windows paths need no such hint).
  const std::string hint = test_target::UnderWine() ? "" : "phoneidx: \\CONFIG.PRO was looked for as /CONFIG.PRO\n";
  EXPECT_EQ(r.err, kBanner + kPrompt + (Exists("/CONFIG.PRO") ? "" : hint));
  if (!Exists("/CONFIG.PRO")) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, RunErrorLine(2, "0001:0001"));
  }
}

TEST(IndexRun, BackslashIsAppendedNotDoubled) {
  // A folder whose name ends in a blank, reached both ways (Windows drops
  // trailing blanks from names, so there the folder is a plain one).
  Bbs bbs(kUsers, test_target::UnderWine() ? "BBS" : "BBS ");
  for (const std::string& home : {bbs.home, bbs.home + "\\", bbs.home + "/"}) {
    SCOPED_TRACE(home);
    unlink((bbs.home + "/PHONE.IDX").c_str());
    Result r = RunWith({}, {{"PROBOARD", home}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
  }
}

// DOS strings through PHONEIDX_DRIVE_X, whatever the case on disk.
TEST(IndexRun, DriveMappingAndCase) {
  SKIP_UNDER_WINE("drive variables belong to the POSIX host");
  TempDir t;
  t.Dir("Bbs");
  t.Dir("Bbs/MsgBase");
  bbs_fixture::WriteFile(t / "Bbs/Config.Pro", bbs_fixture::ConfigPro("E:\\BBS\\MSGBASE\\"));
  bbs_fixture::WriteFile(t / "Bbs/MsgBase/users.bbs", UsersBbs(kUsers));
  bbs_fixture::WriteFile(t / "Bbs/phone.idx", Bytes(7, 1));
  Result r = RunWith({"c:\\bbs"}, {{"PHONEIDX_DRIVE_C", t.path()}, {"PHONEIDX_DRIVE_E", t.path() + "/"}});
  EXPECT_EQ(r.status, 0) << r.out;
  // The existing file is replaced under its own name, not joined by a second.
  EXPECT_EQ(ReadFile(t / "Bbs/phone.idx"), ExpectedIndex(kUsers));
  EXPECT_FALSE(Exists(t / "Bbs/PHONE.IDX"));

  r = RunWith({"F:\\BBS"}, {{"PHONEIDX_DRIVE_C", t.path()}});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, RunErrorLine(3, "0001:0001"));
}

// Names that differ only in case side by side: the exact spelling is
// opened, else the first in byte order; each file here holds one user named
// after its own path, so the index tells which was read.
TEST(IndexRun, CaseFoldedNamesSideBySide) {
  SKIP_UNDER_WINE("drive variables belong to the POSIX host");
  TempDir t;
  for (const char* home : {"BBS", "Bbs", "bbs"}) t.Dir(home);
  for (const char* dir : {"MSGBASE", "MsgBase", "msgbase"}) {
    t.Dir(dir);
    for (const char* file : {"USERS.BBS", "Users.BBS", "users.bbs"}) {
      const std::string rel = std::string(dir) + "/" + file;
      bbs_fixture::WriteFile(t / rel, UsersBbs({{rel, "1", "2"}}));
    }
  }
  unlink((t / "msgbase/USERS.BBS").c_str());  // here no name is spelled exactly
  struct Case {
    const char* home;
    const char* user_dir;  // as CONFIG.PRO stores it
    const char* home_used;
    const char* users_read;
  } cases[] = {
      {"C:\\Bbs", "C:\\MsgBase\\", "Bbs", "MsgBase/USERS.BBS"},   // exact, though not first in byte order
      {"C:\\BBS", "C:\\MSGBASE\\", "BBS", "MSGBASE/USERS.BBS"},
      {"C:\\bbs", "C:\\msgbase\\", "bbs", "msgbase/Users.BBS"},  // no exact USERS.BBS: the first in byte order
      {"C:\\bBs", "C:\\mSGBASE\\", "BBS", "MSGBASE/USERS.BBS"},  // no exact folder: the first in byte order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.home) + " " + c.user_dir);
    for (const char* home : {"BBS", "Bbs", "bbs"}) {
      bbs_fixture::WriteFile(t / (std::string(home) + "/CONFIG.PRO"), bbs_fixture::ConfigPro(c.user_dir));
      unlink((t / (std::string(home) + "/PHONE.IDX")).c_str());
    }
    Result r = RunWith({c.home}, {{"PHONEIDX_DRIVE_C", t.path()}});
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* home : {"BBS", "Bbs", "bbs"})
      EXPECT_EQ(Exists(t / (std::string(home) + "/PHONE.IDX")), std::string(home) == c.home_used) << home;
    EXPECT_EQ(ReadFile(t / (std::string(c.home_used) + "/PHONE.IDX")), ExpectedIndex({{c.users_read, "1", "2"}}));
  }
}

TEST(IndexRun, UserFileDirectoryIsUsedAsStored) {
  TempDir t;
  t.Dir("BBS");
  t.Dir("work");
  t.Dir("work/DATA");
  // Relative to the current directory, not to the home.
  bbs_fixture::WriteFile(t / "BBS/CONFIG.PRO", bbs_fixture::ConfigPro("DATA\\"));
  bbs_fixture::WriteFile(t / "work/DATA/USERS.BBS", UsersBbs(kUsers));
  Options options;
  options.args = {t / "BBS"};
  options.cwd = t / "work";
  Result r = test_target::Run(kProgram, options);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFile(t / "BBS/PHONE.IDX"), ExpectedIndex(kUsers));

  // No closing backslash: the last name and USERS.BBS run together.
  bbs_fixture::WriteFile(t / "BBS/CONFIG.PRO", bbs_fixture::ConfigPro("DATA"));
  bbs_fixture::WriteFile(t / "work/DATAUSERS.BBS", UsersBbs({kUsers[0]}));
  r = test_target::Run(kProgram, options);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFile(t / "BBS/PHONE.IDX"), ExpectedIndex({kUsers[0]}));
}

// Failures before the create step keep the earlier index; each names its step.
TEST(IndexRun, FailuresReportTheirNumberAndStep) {
  const std::string earlier = "earlier index";
  struct Case {
    const char* what;
    void (*damage)(const Bbs&);
    int number;
    const char* location;
    bool earlier_kept;
  } cases[] = {
      {"no CONFIG.PRO", [](const Bbs& b) { unlink((b.home + "/CONFIG.PRO").c_str()); }, 2, "0001:0001", true},
      {"CONFIG.PRO of 299 bytes",
       [](const Bbs& b) { bbs_fixture::WriteFile(b.home + "/CONFIG.PRO", bbs_fixture::ConfigPro(test_target::ForProgram(b.home + "/MSGBASE/"), 299)); },
       100, "0001:0003", true},
      {"CONFIG.PRO of 100 bytes",
       [](const Bbs& b) { bbs_fixture::WriteFile(b.home + "/CONFIG.PRO", Bytes(100, 0x41)); }, 100, "0001:0003", true},
      {"CONFIG.PRO is a directory",
       [](const Bbs& b) {
         unlink((b.home + "/CONFIG.PRO").c_str());
         mkdir((b.home + "/CONFIG.PRO").c_str(), 0777);
       },
       5, "0001:0001", true},
      {"no USERS.BBS", [](const Bbs& b) { unlink((b.home + "/MSGBASE/USERS.BBS").c_str()); }, 2, "0002:0001", true},
      {"no user-file directory",
       [](const Bbs& b) { bbs_fixture::WriteFile(b.home + "/CONFIG.PRO", bbs_fixture::ConfigPro(test_target::ForProgram(b.home + "/NONE/"))); },
       3, "0002:0001", true},
      {"a path name that is a file",
       [](const Bbs& b) { bbs_fixture::WriteFile(b.home + "/CONFIG.PRO", bbs_fixture::ConfigPro(test_target::ForProgram(b.home + "/CONFIG.PRO/"))); },
       3, "0002:0001", true},
      {"PHONE.IDX is a directory",
       [](const Bbs& b) {
         unlink((b.home + "/PHONE.IDX").c_str());
         mkdir((b.home + "/PHONE.IDX").c_str(), 0777);
       },
       5, "0003:0001", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    bbs_fixture::WriteFile(bbs.home + "/PHONE.IDX", Bytes(earlier.begin(), earlier.end()));
    c.damage(bbs);
    Result r = RunWith({bbs.home});
    EXPECT_EQ(r.status, c.number);
    EXPECT_EQ(r.out, RunErrorLine(c.number, c.location));
    EXPECT_EQ(r.err.substr(0, kBanner.size()), kBanner);
    if (c.earlier_kept) {
      EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), earlier);
    }
  }
}

struct FileState {
  std::string bytes;
  struct timespec mtime;
};

FileState StateOf(const std::string& path) {
  struct stat st;
  stat(path.c_str(), &st);
  return {ReadFile(path), st.st_mtim};
}

void ExpectSame(const FileState& a, const FileState& b) {
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.mtime.tv_sec, b.mtime.tv_sec);
  EXPECT_EQ(a.mtime.tv_nsec, b.mtime.tv_nsec);
}

TEST(IndexRun, InputsAreNeverChanged) {
  Bbs bbs;
  // An old time stamp, so that any write would show.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (bbs.home + "/CONFIG.PRO").c_str(), old, 0);
  utimensat(AT_FDCWD, (bbs.home + "/MSGBASE/USERS.BBS").c_str(), old, 0);
  FileState config = StateOf(bbs.home + "/CONFIG.PRO");
  FileState users = StateOf(bbs.home + "/MSGBASE/USERS.BBS");
  ASSERT_EQ(RunWith({bbs.home}).status, 0);
  ExpectSame(StateOf(bbs.home + "/CONFIG.PRO"), config);
  ExpectSame(StateOf(bbs.home + "/MSGBASE/USERS.BBS"), users);
}

// DOS's question is asked, reading and writing, so a file that may only be
// read gives 5, though the run only reads. Root may write anything, so on
// POSIX the run drops to an unprivileged user; under Wine (whose prefix is
// root's) a file with no write bit has the read-only attribute.
TEST(IndexRun, ReadOnlyFilesAreAccessDenied) {
  struct Case {
    const char* file;
    const char* location;
  } cases[] = {{"CONFIG.PRO", "0001:0001"}, {"MSGBASE/USERS.BBS", "0002:0001"}, {"PHONE.IDX", "0003:0001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Bbs bbs;
    // Everything writable by the unprivileged user except the one file.
    bbs_fixture::WriteFile(bbs.home + "/PHONE.IDX", Bytes(3, 7));
    for (const char* f : {"CONFIG.PRO", "MSGBASE/USERS.BBS", "PHONE.IDX"}) chmod((bbs.home + "/" + f).c_str(), 0666);
    chmod((bbs.home + "/" + c.file).c_str(), 0444);
    FileState before = StateOf(bbs.home + "/" + c.file);
    Options options;
    options.args = {bbs.home};
    options.as_nobody = !test_target::UnderWine();
    Result r = test_target::Run(kProgram, options);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, RunErrorLine(5, c.location));
    ExpectSame(StateOf(bbs.home + "/" + c.file), before);
  }
}

TEST(IndexRun, NonRegularFilesAreRefusedWithoutWaiting) {
  SKIP_UNDER_WINE("Windows has no FIFO in the file system");
  Bbs bbs;
  unlink((bbs.home + "/MSGBASE/USERS.BBS").c_str());
  ASSERT_EQ(mkfifo((bbs.home + "/MSGBASE/USERS.BBS").c_str(), 0666), 0);
  Result r = RunWith({bbs.home});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, RunErrorLine(5, "0002:0001"));
}

// Both BBS files, with an old time stamp so that any write to them shows:
// their size, time stamp and first bytes (a large user file is sparse).
struct BbsFilesBefore {
  struct State {
    off_t size;
    struct timespec mtime;
    std::string head;
    bool operator==(const State& o) const {
      return size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && head == o.head;
    }
  };
  static State Of(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return State{-1, {0, 0}, ""};
    std::ifstream in(path, std::ios::binary);
    std::string head(1 << 16, '\0');
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return State{st.st_size, st.st_mtim, head};
  }
  State config, users;
  explicit BbsFilesBefore(const Bbs& bbs) {
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, (bbs.home + "/CONFIG.PRO").c_str(), old, 0);
    utimensat(AT_FDCWD, (bbs.home + "/MSGBASE/USERS.BBS").c_str(), old, 0);
    config = Of(bbs.home + "/CONFIG.PRO");
    users = Of(bbs.home + "/MSGBASE/USERS.BBS");
  }
  void ExpectUnchanged(const Bbs& bbs) const {
    EXPECT_TRUE(Of(bbs.home + "/CONFIG.PRO") == config) << "CONFIG.PRO changed";
    EXPECT_TRUE(Of(bbs.home + "/MSGBASE/USERS.BBS") == users) << "USERS.BBS changed";
  }
};

// A file with no write bit for anyone was marked read-only by the sysop:
// root, who could write it, is refused too, and nothing is changed.
TEST(IndexRun, ReadOnlyFilesAreReadOnlyForRootToo) {
  SKIP_UNDER_WINE("file modes belong to the POSIX host");
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct Case {
    const char* file;
    mode_t mode;
    int status;
    const char* location;
  } cases[] = {
      {"CONFIG.PRO", 0444, 5, "0001:0001"},        {"MSGBASE/USERS.BBS", 0444, 5, "0002:0001"},
      {"PHONE.IDX", 0444, 5, "0003:0001"},         {"PHONE.IDX", 0400, 5, "0003:0001"},
      {"MSGBASE/USERS.BBS", 0000, 5, "0002:0001"}, {"CONFIG.PRO", 0464, 0, ""},  // a group may write: root may
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.mode));
    Bbs bbs;
    const std::string earlier = "earlier";
    bbs_fixture::WriteFile(bbs.home + "/PHONE.IDX", Bytes(earlier.begin(), earlier.end()));
    chmod((bbs.home + "/" + c.file).c_str(), c.mode);
    BbsFilesBefore before(bbs);
    Result r = RunWith({bbs.home});
    EXPECT_EQ(r.status, c.status);
    before.ExpectUnchanged(bbs);
    if (c.status) {
      EXPECT_EQ(r.out, RunErrorLine(c.status, c.location));
      EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), earlier);
    } else {
      EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
    }
  }
  // A new PHONE.IDX is the run's own even when the umask gives it no write bit.
  Bbs bbs;
  Options options;
  options.args = {bbs.home};
  const mode_t saved = umask(0777);
  Result r = test_target::Run(kProgram, options);
  umask(saved);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
}

// A caller that closed standard input, output or error (a daemon, `>&-`)
// must not have the first files opened take those numbers and receive the
// log, the "Runtime error" line or the "^C" of a break.
TEST(IndexRun, ClosedStandardStreamsNeverReachTheBbsFiles) {
  enum Path { kSuccess, kFailure, kBreak };
  for (int closed_mask = 1; closed_mask < 8; ++closed_mask) {
    for (Path path : {kSuccess, kFailure, kBreak}) {
      // Under Wine the break needs a console, and with two descriptors
      // closed Wine's own loader takes their numbers for its connection to
      // the wine server and fails before the program runs.
      const bool one_closed = closed_mask == 1 || closed_mask == 2 || closed_mask == 4;
      if (test_target::UnderWine() && (path == kBreak || !one_closed)) continue;
      SCOPED_TRACE("closed mask " + std::to_string(closed_mask) + ", path " + std::to_string(path));
      Bbs bbs;
      // Records enough (sparse ones after the first three) that the break
      // comes in the middle of the loop.
      if (path == kBreak) {
        ASSERT_EQ(truncate((bbs.home + "/MSGBASE/USERS.BBS").c_str(), 1016L * 1000000), 0);
      }
      if (path == kFailure) mkdir((bbs.home + "/PHONE.IDX").c_str(), 0777);  // refused at the create step
      BbsFilesBefore before(bbs);
      Options options;
      options.args = {bbs.home};
      for (int fd = 0; fd < 3; ++fd)
        if (closed_mask & (1 << fd)) options.closed.push_back(fd);
      if (path == kBreak) {
        const std::string index = bbs.home + "/PHONE.IDX";
        options.while_running = [index](pid_t pid) {
          EXPECT_TRUE(test_run::WaitForSize(index, 1000));
          kill(pid, SIGINT);
        };
      }
      Result r = test_target::Run(kProgram, options);
      const int expected_status[] = {0, 5, 255};
      EXPECT_EQ(r.status, expected_status[path]);
      if (!(closed_mask & 2)) {
        EXPECT_EQ(r.out, path == kFailure ? RunErrorLine(5, "0003:0001") : "");
      }
      before.ExpectUnchanged(bbs);
      if (path == kSuccess) {
        EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
      }
    }
  }
}

// PHONE.IDX that is, by a link, CONFIG.PRO or USERS.BBS is refused at the
// create step before anything is emptied; a link that leads elsewhere is
// followed and the index written where it leads.
TEST(IndexRun, IndexThatIsABbsFileIsRefused) {
  struct Case {
    const char* what;
    const char* target;  // relative to home
    bool hard;
  } cases[] = {
      {"symbolic link to USERS.BBS", "MSGBASE/USERS.BBS", false},
      {"symbolic link to CONFIG.PRO", "CONFIG.PRO", false},
      {"hard link to USERS.BBS", "MSGBASE/USERS.BBS", true},
      {"hard link to CONFIG.PRO", "CONFIG.PRO", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    const std::string target = bbs.home + "/" + c.target;
    const std::string index = bbs.home + "/PHONE.IDX";
    ASSERT_EQ(c.hard ? link(target.c_str(), index.c_str()) : symlink(target.c_str(), index.c_str()), 0);
    BbsFilesBefore before(bbs);
    Result r = RunWith({bbs.home});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, RunErrorLine(5, "0003:0001"));
    before.ExpectUnchanged(bbs);
  }

  Bbs bbs;
  TempDir elsewhere;
  const std::string target = elsewhere / "phone.idx";
  ASSERT_EQ(symlink(target.c_str(), (bbs.home + "/PHONE.IDX").c_str()), 0);
  Result r = RunWith({bbs.home});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(target), ExpectedIndex(kUsers));
  struct stat st;
  ASSERT_EQ(lstat((bbs.home + "/PHONE.IDX").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// After "not found" (2, 3) one line on standard error tells where the file
// was looked for and which variable maps its drive; standard output keeps
// the "Runtime error" line alone.
TEST(IndexRun, NotFoundIsFollowedByAHint) {
  SKIP_UNDER_WINE("drive variables are the POSIX host's");
  Bbs bbs;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int number;
    const char* location;
    std::string hint;
  } cases[] = {
      {"an unmapped drive", {"C:\\PB"}, {}, 3, "0001:0001",
       "phoneidx: C:\\PB\\CONFIG.PRO: drive C: is not mapped; set PHONEIDX_DRIVE_C to the folder that holds drive C:\n"},
      {"a mapped drive without the file", {"c:\\NONE"}, {{"PHONEIDX_DRIVE_C", bbs.dir.path()}}, 3, "0001:0001",
       "phoneidx: c:\\NONE\\CONFIG.PRO was looked for as " + bbs.dir.path() + "/NONE/CONFIG.PRO (PHONEIDX_DRIVE_C=" +
           bbs.dir.path() + ")\n"},
      {"a host path", {bbs.home + "/x"}, {}, 3, "0001:0001",
       "phoneidx: " + bbs.home + "/x\\CONFIG.PRO was looked for as " + bbs.home + "/x/CONFIG.PRO\n"},
      {"control bytes are escaped", {}, {{"PROBOARD", "C:\\P\x1b[2J"}}, 3, "0001:0001",
       "phoneidx: C:\\P\\x1B[2J\\CONFIG.PRO: drive C: is not mapped; set PHONEIDX_DRIVE_C to the folder that holds drive C:\n"},
      {"valid UTF-8 is text, the rest escaped", {}, {{"PROBOARD", "C:\\nope\xE2\x82\xAC\xFF\xC3"}}, 3, "0001:0001",
       "phoneidx: C:\\nope\xE2\x82\xAC\\xFF\\xC3\\CONFIG.PRO: drive C: is not mapped; set PHONEIDX_DRIVE_C to the folder "
       "that holds drive C:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = RunWith(c.args, c.env);
    EXPECT_EQ(r.status, c.number);
    EXPECT_EQ(r.out, RunErrorLine(c.number, c.location));
    ASSERT_GE(r.err.size(), c.hint.size());
    EXPECT_EQ(r.err.substr(r.err.size() - c.hint.size()), c.hint);
  }
  // A missing USERS.BBS names the drive of the user-file directory.
  unlink((bbs.home + "/MSGBASE/USERS.BBS").c_str());
  Result r = RunWith({bbs.home});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("USERS.BBS was looked for as " + bbs.home + "/MSGBASE/USERS.BBS\n"), std::string::npos) << r.err;
  // Other failures give no hint.
  bbs_fixture::WriteFile(bbs.home + "/CONFIG.PRO", Bytes(100, 0x41));
  r = RunWith({bbs.home});
  EXPECT_EQ(r.status, 100);
  EXPECT_EQ(r.err.find("phoneidx: "), std::string::npos) << r.err;
}

// --help (and /? on Windows) and --version are answered on standard output
// with 0, before the banner and any file; every other first argument is
// HOME, a folder named --help too when it is given as ./--help.
TEST(IndexRun, HelpAndVersionAreAnsweredEverythingElseIsHome) {
  const std::string eol = test_target::LineEnd();
  const std::string usage = "Usage: phoneidx [HOME]" + eol;
  struct Case {
    std::string arg;
    int status;
    std::string out_starts;
  } cases[] = {
      {"--help", 0, usage},
      {"--version", 0, "phoneidx " PHONEIDX_VERSION + eol},
      {"/?", test_target::UnderWine() ? 0 : 3, test_target::UnderWine() ? usage : RunErrorLine(3, "0001:0001")},
      {"--HELP", 3, RunErrorLine(3, "0001:0001")},
      {"--help-me", 3, RunErrorLine(3, "0001:0001")},
      {"--vers", 3, RunErrorLine(3, "0001:0001")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    TempDir empty;
    Options options;
    options.args = {c.arg};
    options.cwd = empty.path();
    Result r = test_target::Run(kProgram, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts) << r.out;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "") << "no banner, no dialogue";
      EXPECT_EQ(r.out.find("Version 2.0"), std::string::npos);
    }
    if (c.arg == "--version") {
      EXPECT_EQ(r.out, c.out_starts);
    }
  }
  // The banner itself still says the version Quilmore's sysops know.
  Bbs folder(kUsers, "--help");
  Options options;
  options.args = {"./--help"};
  options.cwd = folder.dir.path();
  Result r = test_target::Run(kProgram, options);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, kBanner + "Processing user 3/3\r\nDone\r\n\r\n");
  EXPECT_EQ(ReadFile(folder.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
}

TEST(IndexRun, OverlongHomeIsRefusedNotCut) {
  // A value over 255 characters would, cut, name another folder.
  Bbs bbs;
  std::string home = bbs.home + "/" + std::string(300 - bbs.home.size(), 'x');
  Result r = RunWith({}, {{"PROBOARD", home}});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, RunErrorLine(3, "0001:0001"));
}


namespace nightly {

// USERS.BBS of the fixture's users followed by `empty` zeroed (sparse)
// records, whose keys are all 0xFFFFFFFF, and the index it gives.
std::string LongUserFile(const Bbs& bbs, long empty) {
  const long records = static_cast<long>(kUsers.size()) + empty;
  EXPECT_EQ(truncate((bbs.home + "/MSGBASE/USERS.BBS").c_str(), 1016L * records), 0);
  return ExpectedIndex(kUsers) + std::string(static_cast<size_t>(12 * empty), '\xFF');
}

// Stops or continues a run: the process started and every process whose
// command line names `home` (under Wine the program runs as a process of
// its own, apart from the one started). A stop returns once they are
// stopped, so that no write is under way.
void SignalRun(pid_t pid, const std::string& home, int sig) {
  std::vector<pid_t> signalled = {pid};
  kill(pid, sig);
  const std::string marker = test_target::ForProgram(home);
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return;
  while (struct dirent* entry = readdir(proc)) {
    const pid_t other = static_cast<pid_t>(atoi(entry->d_name));
    if (other <= 0 || other == pid) continue;
    std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline");
    const std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (text.find(marker) == std::string::npos) continue;
    kill(other, sig);
    signalled.push_back(other);
  }
  closedir(proc);
  if (sig != SIGSTOP) return;
  for (pid_t p : signalled) {
    const std::string alive = "/proc/" + std::to_string(p);
    for (int k = 0; k < 30000 && !test_run::IsStopped(p) && Exists(alive); ++k) usleep(1000);
  }
}

// A second run while one writes PHONE.IDX (here stopped in the middle of
// its loop) is refused at the create step and changes nothing; the first
// then finishes as if alone, with the whole index.
TEST(IndexRun, ASecondRunWhileOneWritesIsRefusedAndChangesNothing) {
  Bbs bbs;
  const std::string expected = LongUserFile(bbs, 400000);
  const std::string index = bbs.home + "/PHONE.IDX";
  Result second;
  std::string during, after_second;
  Options first;
  first.args = {bbs.home};
  first.seconds = 300;
  first.while_running = [&](pid_t pid) {
    ASSERT_TRUE(test_run::WaitForSize(index, 1000));
    SignalRun(pid, bbs.home, SIGSTOP);
    during = ReadFile(index);
    second = RunWith({bbs.home});
    after_second = ReadFile(index);
    SignalRun(pid, bbs.home, SIGCONT);
  };
  Result r = test_target::Run(kProgram, first);
  EXPECT_EQ(second.status, 5) << second.err;
  EXPECT_EQ(second.out, RunErrorLine(5, "0003:0001"));
  EXPECT_LT(during.size(), expected.size()) << "the first run had finished: make USERS.BBS longer";
  EXPECT_TRUE(after_second == during) << after_second.size() << " bytes against " << during.size();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(index) == expected) << ReadFile(index).size() << " bytes against " << expected.size();
}

// Nothing watching the BBS's files sees a writer: CONFIG.PRO and USERS.BBS
// are opened for reading only.
TEST(IndexRun, TheBbsFilesAreOpenedForReadingOnly) {
  Bbs bbs;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  for (const char* f : {"/CONFIG.PRO", "/MSGBASE/USERS.BBS"})
    ASSERT_GE(inotify_add_watch(watch, (bbs.home + f).c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY), 0);
  ASSERT_EQ(RunWith({bbs.home}).status, 0);
  int opens = 0, closes_after_writing = 0, modified = 0;
  alignas(struct inotify_event) char events[8192];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + n;) {
      const struct inotify_event* e = reinterpret_cast<const struct inotify_event*>(at);
      opens += (e->mask & IN_OPEN) != 0;
      closes_after_writing += (e->mask & IN_CLOSE_WRITE) != 0;
      modified += (e->mask & IN_MODIFY) != 0;
      at += sizeof *e + e->len;
    }
  }
  close(watch);
  EXPECT_GE(opens, 2) << "the watch saw the run";
  EXPECT_EQ(closes_after_writing, 0);
  EXPECT_EQ(modified, 0);
}

// PHONE.IDX is readable by nobody who cannot read USERS.BBS: a new one gets
// USERS.BBS's permission bits (less the umask), a wider one is narrowed,
// none is widened, and its owner stays.
TEST(IndexRun, TheIndexIsNoMoreReadableThanTheUserFile) {
  SKIP_UNDER_WINE("Windows keeps no POSIX permission bits");
  struct Case {
    mode_t users;
    int index;  // -1: no PHONE.IDX before
    mode_t umask;
    mode_t expected;
  } cases[] = {
      {0600, -1, 022, 0600}, {0640, -1, 022, 0640}, {0664, -1, 022, 0644}, {0644, -1, 077, 0600},
      {0600, 0644, 022, 0600}, {0660, 0666, 022, 0660}, {0644, 0600, 022, 0600}, {0640, 0604, 022, 0600},
      {0755, 0777, 022, 0755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("USERS.BBS " + std::to_string(c.users) + ", PHONE.IDX " + std::to_string(c.index) + ", umask " +
                 std::to_string(c.umask));
    Bbs bbs;
    const std::string index = bbs.home + "/PHONE.IDX";
    chmod((bbs.home + "/MSGBASE/USERS.BBS").c_str(), c.users);
    if (c.index >= 0) {
      bbs_fixture::WriteFile(index, Bytes(3, 7));
      chmod(index.c_str(), static_cast<mode_t>(c.index));
      if (geteuid() == 0) {
        ASSERT_EQ(chown(index.c_str(), 65534, 65534), 0);
      }
    }
    const mode_t old = umask(c.umask);
    Result r = RunWith({bbs.home});
    umask(old);
    EXPECT_EQ(r.status, 0) << r.out;
    struct stat st;
    ASSERT_EQ(stat(index.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    if (c.index >= 0 && geteuid() == 0) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
  }
}

// A command line longer than the room for it is refused, never cut to
// another folder: the first argument after 1,020 blanks would otherwise
// lose its end.
TEST(IndexRun, OverlongCommandLineIsRefusedNotCut) {
  SKIP_UNDER_WINE("Wine keeps its own limits on a command line");
  Bbs bbs;
  for (size_t blanks : {1020u, 2000u}) {
    SCOPED_TRACE(blanks);
    Result r = RunWith({std::string(blanks, ' ') + bbs.home});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, RunErrorLine(3, "0001:0001"));
    EXPECT_NE(r.err.find("longer than 255 characters"), std::string::npos) << r.err;
  }
  // One that ends before the cut is taken whole; what follows is ignored.
  Result r = RunWith({bbs.home, std::string(2000, 'x')});
  EXPECT_EQ(r.status, 0) << r.out;
}

// A HOME over 255 characters has the hint line, as the other 3s have.
TEST(IndexRun, OverlongHomeHasItsHint) {
  SKIP_UNDER_WINE("the hint line is the POSIX host's");
  Bbs bbs;
  std::string home = bbs.home + "/" + std::string(300 - bbs.home.size(), 'x');
  Result r = RunWith({}, {{"PB", home}});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("phoneidx: the BBS home directory from PB is longer than 255 characters"), std::string::npos)
      << r.err;
}

// Names found whatever their case look for a file where a file is opened
// and for a folder on the way: a folder Users.Bbs beside the file
// users.bbs is not the user file, a file Msgbase beside the folder msgbase
// not the way to it.
TEST(IndexRun, CaseFoldedLookupPrefersTheKindItNeeds) {
  SKIP_UNDER_WINE("Windows names ignore case by themselves");
  Bbs bbs;
  const std::string users = ReadFile(bbs.home + "/MSGBASE/USERS.BBS");
  ASSERT_EQ(rename((bbs.home + "/MSGBASE").c_str(), (bbs.home + "/msgbase").c_str()), 0);
  ASSERT_EQ(rename((bbs.home + "/msgbase/USERS.BBS").c_str(), (bbs.home + "/msgbase/users.bbs").c_str()), 0);
  ASSERT_EQ(mkdir((bbs.home + "/msgbase/Users.Bbs").c_str(), 0755), 0);
  bbs_fixture::WriteFile(bbs.home + "/Msgbase", Bytes(5, 'f'));
  bbs_fixture::WriteFile(bbs.home + "/CONFIG.PRO", bbs_fixture::ConfigPro(bbs.home + "/MSGBASE/"));
  Result r = RunWith({bbs.home});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
}

// Under a small data limit the run never aborts: it needs no heap before
// the run, or fails with a line and a status.
TEST(IndexRun, SmallDataLimitNeverAborts) {
  SKIP_UNDER_WINE("a POSIX limit");
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime needs more memory of its own than the limit.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  for (long kib : {250L, 300L, 4000L}) {
    SCOPED_TRACE(kib);
    Bbs bbs;
    Options options;
    options.args = {bbs.home};
    options.data_size = kib * 1024;
    Result r = test_target::Run(kProgram, options);
    EXPECT_TRUE(r.status == 0 || r.status == 8) << r.status << r.err;
    if (r.status == 0) {
      EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
    } else {
      EXPECT_NE(r.err.find("phoneidx: out of memory"), std::string::npos) << r.err;
    }
  }
}

// A BBS that holds USERS.BBS open, denying others writing, does not stop
// the run; nor does the run stop a BBS from opening it so meanwhile.
TEST(IndexRun, ABbsHoldingTheUserFileDenyingWritesDoesNotStopTheRun) {
  if (!test_target::UnderWine()) GTEST_SKIP() << "Windows sharing modes, under Wine";
  using test_target::ForProgram;
  const std::string hold = test_target::BesideWineExe("share_hold.exe");
  {
    Bbs bbs;
    Options options;
    options.args = {ForProgram(bbs.home + "/MSGBASE/USERS.BBS"), test_target::WineExe(), ForProgram(bbs.home)};
    Result r = test_target::RunUnderWine(hold, options);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
  }
  Bbs bbs;
  const std::string expected = LongUserFile(bbs, 400000);
  Result during;
  Options first;
  first.args = {bbs.home};
  first.seconds = 300;
  first.while_running = [&](pid_t pid) {
    ASSERT_TRUE(test_run::WaitForSize(bbs.home + "/PHONE.IDX", 1000));
    SignalRun(pid, bbs.home, SIGSTOP);
    Options options;
    options.args = {ForProgram(bbs.home + "/MSGBASE/USERS.BBS")};
    during = test_target::RunUnderWine(hold, options);
    SignalRun(pid, bbs.home, SIGCONT);
  };
  Result r = test_target::Run(kProgram, first);
  EXPECT_EQ(during.status, 0) << "the BBS's open was refused";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(bbs.home + "/PHONE.IDX") == expected);
}

}  // namespace nightly

}  // namespace
