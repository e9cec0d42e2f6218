// Every system call of a 3-record run made to fail, in turn, with each
// error it can meet, or to transfer fewer bytes than asked: the POSIX host's
// file calls go through one table (hosts/posix/file_calls.h) that this test
// fills with its own. Each run must end as the failure rules say: one
// RunError line naming the step of the failed call, its number as the
// status, no "Done", CONFIG.PRO and USERS.BBS as they were, and PHONE.IDX
// either the earlier one (a failure before it is emptied) or a true prefix of
// the new index.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <string>
#include <vector>

#include "call_walk.h"
#include "failure/failure.h"
#include "fixture_bbs.h"
#include "hosts/common/line_log.h"
#include "hosts/posix/errno_table.h"
#include "hosts/posix/file_calls.h"
#include "hosts/posix/posix_files.h"
#include "index_run/index_run.h"
#include "run_program.h"

namespace phoneidx {
namespace {

using fixture_bbs::Bbs;
using fixture_bbs::ExpectedIndex;
using fixture_bbs::kUsers;
using test_run::ReadFile;
using namespace call_walk;

enum class Call { kOpen, kFstat, kGetFlags, kSetFlags, kFtruncate, kLock, kFchmod, kAccess, kLseek, kRead, kWrite, kClose };

const char* CallName(Call call) {
  static const char* const kNames[] = {"open", "fstat", "fcntl(F_GETFL)", "fcntl(F_SETFL)", "ftruncate",
                                       "fcntl(F_SETLK)", "fchmod", "faccessat", "lseek", "read", "write", "close"};
  return kNames[static_cast<int>(call)];
}

using Traced = Injector<Call>::Traced;

// The state of the replaced table: one run at a time.
struct Walk {
  Injector<Call> injector;
  std::map<int, Which> files;  // open descriptors
  size_t break_at = 0;         // the call during which the break key comes; 0: none
  bool break_mark = false;     // the host's break mark, as its handler sets it
} g_walk;

Which Of(int fd) {
  auto it = g_walk.files.find(fd);
  return it == g_walk.files.end() ? Which::kOther : it->second;
}

// Counts the call; true when it is to fail now, errno set.
bool Inject(Call call, Which which, size_t* size = nullptr) {
  const bool fails = g_walk.injector.Inject(call, which, size);
  if (g_walk.injector.trace().size() == g_walk.break_at) g_walk.break_mark = true;
  if (!fails) return false;
  errno = static_cast<int>(g_walk.injector.error());
  return true;
}

const PosixFileCalls kInjecting = {
    [](const char* path, int flags, mode_t mode) {
      if (Inject(Call::kOpen, Named(path))) return -1;
      int fd = SystemFileCalls().open(path, flags, mode);
      if (fd >= 0) g_walk.files[fd] = Named(path);
      return fd;
    },
    [](int fd, struct stat* st) { return Inject(Call::kFstat, Of(fd)) ? -1 : SystemFileCalls().fstat(fd, st); },
    [](int fd) { return Inject(Call::kGetFlags, Of(fd)) ? -1 : SystemFileCalls().get_flags(fd); },
    [](int fd, int flags) {
      return Inject(Call::kSetFlags, Of(fd)) ? -1 : SystemFileCalls().set_flags(fd, flags);
    },
    [](int fd, off_t length) {
      return Inject(Call::kFtruncate, Of(fd)) ? -1 : SystemFileCalls().ftruncate(fd, length);
    },
    [](int fd) { return Inject(Call::kLock, Of(fd)) ? -1 : SystemFileCalls().lock(fd); },
    [](int fd, mode_t mode) { return Inject(Call::kFchmod, Of(fd)) ? -1 : SystemFileCalls().fchmod(fd, mode); },
    [](const char* path, int mode) {
      return Inject(Call::kAccess, Named(path)) ? -1 : SystemFileCalls().access(path, mode);
    },
    [](int fd, off_t offset, int whence) {
      return Inject(Call::kLseek, Of(fd)) ? static_cast<off_t>(-1) : SystemFileCalls().lseek(fd, offset, whence);
    },
    [](int fd, void* buffer, size_t size) {
      if (Inject(Call::kRead, Of(fd), &size)) return static_cast<ssize_t>(-1);
      return size == 0 ? 0 : SystemFileCalls().read(fd, buffer, size);
    },
    [](int fd, const void* data, size_t size) {
      if (Inject(Call::kWrite, Of(fd), &size)) return static_cast<ssize_t>(-1);
      return size == 0 ? 0 : SystemFileCalls().write(fd, data, size);
    },
    [](int fd) {
      const Which which = Of(fd);
      g_walk.files.erase(fd);
      // The descriptor is gone whatever close reports, as on Linux.
      const bool fail = Inject(Call::kClose, which);
      const int result = SystemFileCalls().close(fd);
      return fail ? -1 : result;
    },
};

struct Outcome {
  int status;
  std::vector<std::string> reports;
  std::string log;
};

// One whole run on the POSIX host's files with the injecting table.
Outcome RunWith(const Bbs& bbs, const Injection& injection, size_t break_at = 0) {
  g_walk = Walk{Injector<Call>(injection), {}, break_at, false};
  FileCalls() = kInjecting;
  Outcome outcome;
  {
    PosixFiles files(FileAccess::kReadWrite);
    LineLog log([&](const char* bytes, size_t length) { outcome.log.append(bytes, length); },
                [] { return std::exchange(g_walk.break_mark, false); });
    Home home(bbs.home);
    Report report;
    outcome.status = RunIndex(Roles{home, files, log, log, report});
    log.Refresh();
    outcome.reports = report.lines;
  }
  FileCalls() = SystemFileCalls();
  // A failed run leaves its files open, as the process's end would close them.
  for (const auto& open : g_walk.files) SystemFileCalls().close(open.first);
  return outcome;
}

// The step a call belongs to, from where it stands in the run: calls on a
// file before its first transfer open it; USERS.BBS is measured once for the
// count (more looks at its size only draw the counter).
struct StepOf {
  bool counts;  // false: the call reports no failure
  Step step;
};

std::vector<StepOf> StepsOf(const std::vector<Traced>& trace) {
  std::vector<StepOf> steps;
  int index_writes = 0, users_sizes = 0;
  bool users_opened = false;
  for (const Traced& t : trace) {
    StepOf s{true, Step::kConfigOpen};
    switch (t.which) {
      case Which::kConfig:
        s.step = t.call == Call::kLseek   ? Step::kConfigSeek
                 : t.call == Call::kRead  ? Step::kConfigRead
                 : t.call == Call::kClose ? Step::kConfigClose
                                          : Step::kConfigOpen;
        break;
      case Which::kUserFile:
        if (t.call == Call::kRead) {
          s.step = Step::kUsersRead;
        } else if (t.call == Call::kClose) {
          s.step = Step::kUsersClose;
        } else if (t.call == Call::kFstat && users_opened) {
          s.step = Step::kUsersCount;
          s.counts = false;  // a size that cannot be told counts no record
          ++users_sizes;
        } else {
          s.step = Step::kUsersOpen;
          if (t.call == Call::kSetFlags) users_opened = true;
        }
        break;
      case Which::kIndex:
        if (t.call == Call::kWrite) {
          static const Step kKeys[] = {Step::kIndexNameKey, Step::kIndexPhone2Key, Step::kIndexPhone1Key};
          s.step = index_writes == 0 ? Step::kIndexSignature : kKeys[(index_writes - 1) % 3];
          ++index_writes;
        } else if (t.call == Call::kClose) {
          s.step = Step::kIndexClose;
        } else {
          s.step = Step::kIndexCreate;
        }
        break;
      case Which::kOther:
        ADD_FAILURE() << CallName(t.call) << " on a file that is none of the three";
        break;
    }
    steps.push_back(s);
  }
  EXPECT_EQ(users_sizes, 2) << "the count and the last counter";
  return steps;
}

FileOp OpOf(Step step, Call call) {
  switch (call) {
    case Call::kLseek: return FileOp::kSeek;
    case Call::kRead: return FileOp::kRead;
    case Call::kWrite: return FileOp::kWrite;
    case Call::kClose: return FileOp::kClose;
    default: return step == Step::kIndexCreate ? FileOp::kCreate : FileOp::kOpen;
  }
}

// The errors each call can meet on a local or network file system.
std::vector<int> ErrorsOf(Call call) {
  switch (call) {
    case Call::kOpen:
      return {ENOENT, EACCES, EPERM, EMFILE, ENFILE, EROFS, ENOSPC, EDQUOT, ETXTBSY, EBUSY, EAGAIN, ENXIO, EIO,
              EINTR, ELOOP, ENAMETOOLONG, ENOTDIR, EISDIR};
    case Call::kFstat:
      return {EIO, EBADF, EOVERFLOW};
    case Call::kGetFlags:
    case Call::kSetFlags:
      return {EBADF};
    case Call::kFtruncate:
      return {EIO, EPERM, EROFS, EFBIG, EINTR, EBUSY, EACCES};
    case Call::kLock:
      return {EAGAIN, EACCES, EBADF, ENOLCK, EINVAL};
    case Call::kFchmod:
      return {EPERM, EROFS, EIO};
    case Call::kAccess:
      return {EACCES, EROFS, EPERM, ETXTBSY, EIO, ENOENT};
    case Call::kLseek:
      return {EBADF, EINVAL, EOVERFLOW, ESPIPE};
    case Call::kRead:
      return {EIO, EINTR, EBADF, EAGAIN, EISDIR, ENXIO};
    case Call::kWrite:
      return {ENOSPC, EDQUOT, EFBIG, EIO, EINTR, EBADF, EROFS, EPERM, EAGAIN};
    case Call::kClose:
      return {EIO, EINTR, ENOSPC, EDQUOT, EBADF};
  }
  return {};
}

struct Before {
  explicit Before(const Bbs& bbs) : home(bbs.home) {
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const char* f : {"/CONFIG.PRO", "/MSGBASE/USERS.BBS"}) utimensat(AT_FDCWD, (home + f).c_str(), old, 0);
    config = State(home + "/CONFIG.PRO");
    users = State(home + "/MSGBASE/USERS.BBS");
  }
  static std::string State(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "missing";
    return ReadFile(path) + "|" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
           "|" + std::to_string(st.st_mode);
  }
  void ExpectUnchanged() const {
    EXPECT_EQ(State(home + "/CONFIG.PRO"), config) << "CONFIG.PRO changed";
    EXPECT_EQ(State(home + "/MSGBASE/USERS.BBS"), users) << "USERS.BBS changed";
  }
  std::string home, config, users;
};

const std::string kEarlier = "the earlier index";

// An earlier PHONE.IDX, readable by more than USERS.BBS is: the run narrows it.
void PutEarlierIndex(const Bbs& bbs) {
  bbs_fixture::WriteFile(bbs.home + "/PHONE.IDX", bbs_fixture::Bytes(kEarlier.begin(), kEarlier.end()));
  chmod((bbs.home + "/PHONE.IDX").c_str(), 0644);
  chmod((bbs.home + "/MSGBASE/USERS.BBS").c_str(), 0640);
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(FileCalls, EveryCallOfARunFailsAsItsStepSays) {
  const std::string full = ExpectedIndex(kUsers);
  std::vector<Traced> trace;
  {
    Bbs bbs;
    PutEarlierIndex(bbs);
    Outcome plain = RunWith(bbs, Injection());
    ASSERT_EQ(plain.status, 0) << plain.log;
    ASSERT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), full);
    ASSERT_EQ(ModeOf(bbs.home + "/PHONE.IDX"), 0640u);
    trace = g_walk.injector.trace();
  }
  const std::vector<StepOf> steps = StepsOf(trace);
  ASSERT_GE(trace.size(), 30u) << "a 3-record run makes at least its 30 file steps";

  int runs = 0;
  for (size_t k = 1; k <= trace.size(); ++k) {
    const Traced& t = trace[k - 1];
    const StepOf& s = steps[k - 1];
    struct Try {
      Injection injection;
      int expected;  // 0: the run still succeeds
    };
    std::vector<Try> tries;
    for (int e : ErrorsOf(t.call)) {
      int expected = DosErrorFromErrno(e, OpOf(s.step, t.call), true);
      // Interrupted transfers are made again; an interrupted close has
      // closed. An existing PHONE.IDX that looks missing is created instead.
      if (e == EINTR && (t.call == Call::kRead || t.call == Call::kWrite || t.call == Call::kClose)) expected = 0;
      if (e == ENOENT && s.step == Step::kIndexCreate) expected = 0;
      // A file system with no locks at all cannot hold PHONE.IDX: the run goes on.
      if (e == ENOLCK && t.call == Call::kLock) expected = 0;
      if (!s.counts) expected = 0;
      tries.push_back({Injection{static_cast<int>(k), Mode::kError, static_cast<unsigned long>(e)}, expected});
    }
    if (t.call == Call::kRead || t.call == Call::kWrite) {
      const int shortfall = t.call == Call::kRead ? kShortRead : kShortWrite;
      tries.push_back({Injection{static_cast<int>(k), Mode::kNothing, 0}, shortfall});
      tries.push_back({Injection{static_cast<int>(k), Mode::kPart, 0}, 0});
      tries.push_back({Injection{static_cast<int>(k), Mode::kPartThenError, t.call == Call::kRead ? EIO + 0ul : ENOSPC + 0ul},
                       t.call == Call::kRead ? 162 : kShortWrite});
    }
    for (const Try& attempt : tries) {
      SCOPED_TRACE("call " + std::to_string(k) + " (" + CallName(t.call) + "), mode " +
                   std::to_string(static_cast<int>(attempt.injection.mode)) + ", " + strerror(static_cast<int>(attempt.injection.error)));
      Bbs bbs;
      PutEarlierIndex(bbs);
      Before before(bbs);
      Outcome o = RunWith(bbs, attempt.injection);
      ++runs;
      before.ExpectUnchanged();
      const std::string index = ReadFile(bbs.home + "/PHONE.IDX");
      EXPECT_EQ(o.status, attempt.expected) << o.log;
      if (o.status == 0) {
        EXPECT_TRUE(o.reports.empty());
        EXPECT_NE(o.log.find("\r\nDone\r\n"), std::string::npos) << o.log;
        if (s.counts) {
          EXPECT_EQ(index, full);
        }
        continue;
      }
      ASSERT_EQ(o.reports.size(), 1u);
      EXPECT_EQ(o.reports[0], LineFor(o.status, s.step));
      EXPECT_EQ(o.log.find("Done"), std::string::npos) << o.log;
      if (KeepsEarlierIndex(s.step)) {
        EXPECT_EQ(index, kEarlier);
      } else {
        EXPECT_TRUE(IsPrefix(index, full)) << index.size();
        if (s.step != Step::kUsersClose && s.step != Step::kIndexClose) {
          EXPECT_LT(index.size(), full.size());
        }
      }
    }
  }
  EXPECT_GT(runs, 200);
}

// The break key comes while a call runs (and, a second time, makes that
// call fail as an interrupted one). Before PHONE.IDX is opened the run ends
// as a break there and then, every file as it was; later, at the next look.
TEST(FileCalls, ABreakDuringAnyStepEndsTheRunAndBeforeTheCreateKeepsEveryFile) {
  const std::vector<Traced> trace = [] {
    Bbs bbs;
    PutEarlierIndex(bbs);
    EXPECT_EQ(RunWith(bbs, Injection()).status, 0);
    return g_walk.injector.trace();
  }();
  const std::string full = ExpectedIndex(kUsers);
  size_t first_index_call = 0;
  while (first_index_call < trace.size() && trace[first_index_call].which != Which::kIndex) ++first_index_call;
  ASSERT_LT(first_index_call, trace.size());
  for (size_t k = 1; k <= trace.size(); ++k) {
    for (bool interrupted : {false, true}) {
      if (interrupted && k > first_index_call) continue;
      SCOPED_TRACE("break during call " + std::to_string(k) + " (" + CallName(trace[k - 1].call) + ")" +
                   (interrupted ? ", which fails with EINTR" : ""));
      Bbs bbs;
      PutEarlierIndex(bbs);
      Before before(bbs);
      Injection injection;
      if (interrupted) injection = Injection{static_cast<int>(k), Mode::kError, EINTR};
      Outcome o = RunWith(bbs, injection, k);
      before.ExpectUnchanged();
      EXPECT_EQ(o.status, 255) << o.log;
      EXPECT_TRUE(o.reports.empty());
      EXPECT_EQ(o.log.substr(o.log.size() - 4), "^C\r\n") << o.log;
      const std::string index = ReadFile(bbs.home + "/PHONE.IDX");
      if (k <= first_index_call) {
        EXPECT_EQ(index, kEarlier);
        for (const Traced& t : g_walk.injector.trace()) EXPECT_NE(t.which, Which::kIndex) << "PHONE.IDX was opened";
      } else {
        EXPECT_TRUE(IsPrefix(index, full)) << index.size();
      }
    }
  }
}

}  // namespace
}  // namespace phoneidx
