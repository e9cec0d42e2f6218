// FILE_CALLS_WALK DIR: every Windows file call of a 3-record run made to
// fail, in turn, with each error it can meet, or to transfer fewer bytes,
// through the host's replaceable table of calls (win32_file_calls.h); then
// the console control handler given a Ctrl-Break and a Ctrl-C during a run.
// Each run must end as the failure rules say: one RunError line naming the
// step of the failed call, its number as the status, no "Done", CONFIG.PRO
// and USERS.BBS as they were, PHONE.IDX the earlier one or a true prefix.
// Prints what went wrong; exit status 0 when nothing did. Run under Wine by
// the suite, in a folder DIR of its own.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/bbs_fixture.h"
#include "../call_walk.h"
#include "failure/failure.h"
#include "hosts/common/line_log.h"
#include "hosts/win32/win32_error_table.h"
#include "hosts/win32/win32_file_calls.h"
#include "hosts/win32/win32_files.h"
#include "hosts/win32/win32_host.h"
#include "index_run/index_run.h"

namespace phoneidx {
namespace {

using namespace call_walk;

enum class Call { kCreate, kType, kInformation, kEnd, kSeek, kRead, kWrite, kSize, kClose };

const char* CallName(Call call) {
  static const char* const kNames[] = {"CreateFileA", "GetFileType", "GetFileInformationByHandle", "SetEndOfFile",
                                       "SetFilePointerEx", "ReadFile", "WriteFile", "GetFileSizeEx", "CloseHandle"};
  return kNames[static_cast<int>(call)];
}

using Traced = Injector<Call>::Traced;

struct Walk {
  Injector<Call> injector;
  std::map<HANDLE, Which> files;
  size_t break_at = 0;  // the call during which Ctrl-C comes; 0: none
} g_walk;

Which Of(HANDLE h) {
  auto it = g_walk.files.find(h);
  return it == g_walk.files.end() ? Which::kOther : it->second;
}

// Counts the call; true when it is to fail now, the last error set.
bool Inject(Call call, Which which, DWORD* size = nullptr) {
  size_t moved = size ? *size : 0;
  const bool fail = g_walk.injector.Inject(call, which, size ? &moved : nullptr);
  if (g_walk.injector.trace().size() == g_walk.break_at) ConsoleControlHandler()(CTRL_C_EVENT);
  if (size) *size = static_cast<DWORD>(moved);
  if (fail) SetLastError(static_cast<DWORD>(g_walk.injector.error()));
  return fail;
}

HANDLE WINAPI InjectCreate(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                           DWORD flags, HANDLE model) {
  if (Inject(Call::kCreate, Named(name))) return INVALID_HANDLE_VALUE;
  HANDLE h = SystemFileCalls().create_file(name, access, share, security, disposition, flags, model);
  if (h != INVALID_HANDLE_VALUE) g_walk.files[h] = Named(name);
  return h;
}
DWORD WINAPI InjectType(HANDLE h) {
  return Inject(Call::kType, Of(h)) ? FILE_TYPE_UNKNOWN : SystemFileCalls().get_file_type(h);
}
BOOL WINAPI InjectInformation(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
  return Inject(Call::kInformation, Of(h)) ? FALSE : SystemFileCalls().get_file_information(h, info);
}
BOOL WINAPI InjectEnd(HANDLE h) { return Inject(Call::kEnd, Of(h)) ? FALSE : SystemFileCalls().set_end_of_file(h); }
BOOL WINAPI InjectSeek(HANDLE h, LARGE_INTEGER to, PLARGE_INTEGER at, DWORD how) {
  return Inject(Call::kSeek, Of(h)) ? FALSE : SystemFileCalls().set_file_pointer(h, to, at, how);
}
BOOL WINAPI InjectRead(HANDLE h, LPVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED overlapped) {
  if (Inject(Call::kRead, Of(h), &size)) return FALSE;
  if (size == 0) {
    *done = 0;
    return TRUE;
  }
  return SystemFileCalls().read_file(h, buffer, size, done, overlapped);
}
BOOL WINAPI InjectWrite(HANDLE h, LPCVOID data, DWORD size, LPDWORD done, LPOVERLAPPED overlapped) {
  if (Inject(Call::kWrite, Of(h), &size)) return FALSE;
  if (size == 0) {
    *done = 0;
    return TRUE;
  }
  return SystemFileCalls().write_file(h, data, size, done, overlapped);
}
BOOL WINAPI InjectSize(HANDLE h, PLARGE_INTEGER size) {
  return Inject(Call::kSize, Of(h)) ? FALSE : SystemFileCalls().get_file_size(h, size);
}
BOOL WINAPI InjectClose(HANDLE h) {
  const Which which = Of(h);
  g_walk.files.erase(h);
  const bool fail = Inject(Call::kClose, which);
  const BOOL closed = SystemFileCalls().close_handle(h);  // gone whatever it reports
  if (fail) {
    SetLastError(static_cast<DWORD>(g_walk.injector.error()));
    return FALSE;
  }
  return closed;
}

const Win32FileCalls kInjecting = {InjectCreate, InjectType,  InjectInformation, InjectEnd,  InjectSeek,
                                   InjectRead,   InjectWrite, InjectSize,        InjectClose};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Outcome {
  int status;
  std::vector<std::string> reports;
  std::string log;
};

// `keyboard`, when given, is the host's, whose break mark Ctrl-C sets.
Outcome RunWith(const std::string& home, const Injection& injection, size_t break_at = 0, Keyboard* keyboard = nullptr) {
  g_walk = Walk{Injector<Call>(injection), {}, break_at};
  FileCalls() = kInjecting;
  Outcome outcome;
  {
    Win32Files files;
    LineLog log([&](const char* bytes, size_t length) { outcome.log.append(bytes, length); },
                [keyboard] { return keyboard && keyboard->TakeBreak(); });
    Home environment(home);
    Report report;
    outcome.status = RunIndex(Roles{environment, files, log, log, report});
    log.Refresh();
    outcome.reports = report.lines;
  }
  FileCalls() = SystemFileCalls();
  // A failed run leaves its files open, as the process's end would close them.
  for (const auto& open : g_walk.files) SystemFileCalls().close_handle(open.first);
  return outcome;
}

struct StepOf {
  bool counts;  // false: a call that reports no failure (the size)
  Step step;
};

std::vector<StepOf> StepsOf(const std::vector<Traced>& trace) {
  std::vector<StepOf> steps;
  int index_writes = 0;
  for (const Traced& t : trace) {
    StepOf s{true, Step::kConfigOpen};
    switch (t.which) {
      case Which::kConfig:
        s.step = t.call == Call::kSeek ? Step::kConfigSeek
                 : t.call == Call::kRead ? Step::kConfigRead
                 : t.call == Call::kClose ? Step::kConfigClose
                                          : Step::kConfigOpen;
        break;
      case Which::kUserFile:
        s.step = t.call == Call::kRead ? Step::kUsersRead
                 : t.call == Call::kClose ? Step::kUsersClose
                 : t.call == Call::kSize ? Step::kUsersCount
                                         : Step::kUsersOpen;
        if (t.call == Call::kSize) s.counts = false;
        break;
      case Which::kIndex:
        if (t.call == Call::kWrite) {
          static const Step kKeys[] = {Step::kIndexNameKey, Step::kIndexPhone2Key, Step::kIndexPhone1Key};
          s.step = index_writes == 0 ? Step::kIndexSignature : kKeys[(index_writes - 1) % 3];
          ++index_writes;
        } else {
          s.step = t.call == Call::kClose ? Step::kIndexClose : Step::kIndexCreate;
        }
        break;
      case Which::kOther:
        s.counts = false;
        break;
    }
    steps.push_back(s);
  }
  return steps;
}

FileOp OpOf(Step step, Call call) {
  switch (call) {
    case Call::kSeek: return FileOp::kSeek;
    case Call::kRead: return FileOp::kRead;
    case Call::kWrite: return FileOp::kWrite;
    case Call::kClose: return FileOp::kClose;
    default: return step == Step::kIndexCreate ? FileOp::kCreate : FileOp::kOpen;
  }
}

// Codes each call can meet, as Microsoft's System Error Codes number them.
std::vector<DWORD> ErrorsOf(Call call) {
  switch (call) {
    case Call::kCreate: return {2, 3, 4, 5, 15, 19, 21, 32, 33, 80, 82, 112, 123, 206, 53, 31};
    case Call::kType: return {6};
    case Call::kInformation: return {6, 5, 21, 31};
    case Call::kEnd: return {5, 19, 21, 33, 112, 1224};
    case Call::kSeek: return {6, 87, 131};
    case Call::kRead: return {5, 6, 21, 23, 30, 33, 38, 31};
    case Call::kWrite: return {5, 6, 19, 21, 29, 33, 39, 112, 31};
    case Call::kSize: return {6, 5};
    case Call::kClose: return {6, 112, 21, 31};
  }
  return {};
}

int failures = 0;

void Fail(const std::string& what) {
  ++failures;
  std::printf("FAIL %s\n", what.c_str());
}

const char kEarlier[] = "the earlier index";

void WalkEveryCall(const std::string& home) {
  const std::string config = Read(home + "\\CONFIG.PRO"), users = Read(home + "\\MSGBASE\\USERS.BBS");
  Write(home + "\\PHONE.IDX", kEarlier);
  Outcome plain = RunWith(home, Injection());
  const std::string full = Read(home + "\\PHONE.IDX");
  if (plain.status != 0 || full.size() != 4 + 3 * 12) return Fail("the plain run: " + plain.log);
  const std::vector<Traced> trace = g_walk.injector.trace();
  const std::vector<StepOf> steps = StepsOf(trace);
  int runs = 0;
  for (size_t k = 1; k <= trace.size(); ++k) {
    const Traced& t = trace[k - 1];
    const StepOf& s = steps[k - 1];
    struct Try {
      Injection injection;
      int expected;
    };
    std::vector<Try> tries;
    for (DWORD e : ErrorsOf(t.call)) {
      int expected = DosErrorFromWin32(e, OpOf(s.step, t.call));
      if (t.call == Call::kType) expected = kAccessDenied;  // no disk file: refused as a device would be
      if (!s.counts) expected = 0;
      tries.push_back({Injection{static_cast<int>(k), Mode::kError, e}, expected});
    }
    if (t.call == Call::kRead || t.call == Call::kWrite) {
      tries.push_back({Injection{static_cast<int>(k), Mode::kNothing, 0}, t.call == Call::kRead ? kShortRead : kShortWrite});
      tries.push_back({Injection{static_cast<int>(k), Mode::kPart, 0}, 0});
      tries.push_back({Injection{static_cast<int>(k), Mode::kPartThenError, t.call == Call::kRead ? 23u : 112u},
                       t.call == Call::kRead ? 154 : kShortWrite});
    }
    for (const Try& attempt : tries) {
      char label[120];
      std::snprintf(label, sizeof label, "call %u (%s), mode %d, code %lu: ", static_cast<unsigned>(k),
                    CallName(t.call), static_cast<int>(attempt.injection.mode),
                    static_cast<unsigned long>(attempt.injection.error));
      Write(home + "\\PHONE.IDX", kEarlier);
      Outcome o = RunWith(home, attempt.injection);
      ++runs;
      const std::string index = Read(home + "\\PHONE.IDX");
      if (Read(home + "\\CONFIG.PRO") != config) Fail(label + std::string("CONFIG.PRO changed"));
      if (Read(home + "\\MSGBASE\\USERS.BBS") != users) Fail(label + std::string("USERS.BBS changed"));
      if (o.status != attempt.expected) Fail(label + std::string("status ") + std::to_string(o.status));
      if (o.status == 0) {
        if (!o.reports.empty()) Fail(label + std::string("a RunError line after success"));
        if (o.log.find("\r\nDone\r\n") == std::string::npos) Fail(label + std::string("no Done"));
        if (s.counts && index != full) Fail(label + std::string("not the whole index"));
        continue;
      }
      if (o.reports.size() != 1 || o.reports[0] != LineFor(o.status, s.step))
        Fail(label + (o.reports.empty() ? std::string("no RunError line") : o.reports[0]));
      if (o.log.find("Done") != std::string::npos) Fail(label + std::string("Done after a failure"));
      if (KeepsEarlierIndex(s.step) ? index != kEarlier : !IsPrefix(index, full))
        Fail(std::string(label) + "PHONE.IDX of " + std::to_string(index.size()) + " bytes");
    }
  }
  std::printf("%d runs over %u calls\n", runs, static_cast<unsigned>(trace.size()));
  if (trace.size() < 30 || runs < 150) Fail("too few calls or runs");
}

// Ctrl-C handed to the host's control handler during each call of a run.
// Before PHONE.IDX is opened the run ends as a break there and then, every
// file as it was; later, at the next look, PHONE.IDX a true prefix.
void BreakDuringEveryCall(const std::string& home) {
  const std::string earlier = "the earlier index";
  Write(home + "\\PHONE.IDX", earlier);
  Outcome plain = RunWith(home, Injection());
  const std::vector<Traced> trace = g_walk.injector.trace();
  const std::string full = Read(home + "\\PHONE.IDX");
  size_t first_index_call = 0;
  while (first_index_call < trace.size() && trace[first_index_call].which != Which::kIndex) ++first_index_call;
  if (plain.status != 0 || first_index_call == trace.size()) Fail("break walk: the plain run failed");
  Win32Host host;  // installs the handler
  for (size_t k = 1; k <= trace.size(); ++k) {
    const std::string label = "Ctrl-C during call " + std::to_string(k) + " (" + CallName(trace[k - 1].call) + "): ";
    Write(home + "\\PHONE.IDX", earlier);
    const std::string config = Read(home + "\\CONFIG.PRO"), users = Read(home + "\\MSGBASE\\USERS.BBS");
    Outcome o = RunWith(home, Injection(), k, &host.roles().keyboard);
    const std::string index = Read(home + "\\PHONE.IDX");
    if (o.status != 255 || !o.reports.empty() || o.log.find("^C\r\n") == std::string::npos)
      Fail(label + "status " + std::to_string(o.status) + " " + o.log);
    if (Read(home + "\\CONFIG.PRO") != config || Read(home + "\\MSGBASE\\USERS.BBS") != users) Fail(label + "a BBS file changed");
    if (k <= first_index_call) {
      if (index != earlier) Fail(label + "the earlier PHONE.IDX is gone");
      for (const Traced& t : g_walk.injector.trace())
        if (t.which == Which::kIndex) Fail(label + "PHONE.IDX was opened");
    } else if (!IsPrefix(index, full)) {
      Fail(label + "PHONE.IDX no true prefix");
    }
  }
  Write(home + "\\PHONE.IDX", earlier);
}

// The control handler of the host, given an event from another thread while
// the run is in its loop: the event Wine does not deliver (Ctrl-Break) and
// the one it does (Ctrl-C), each as the real console would hand it over.
void BreakDuringTheRun(const std::string& dir, DWORD event, const char* name) {
  // A home of its own: the files of an earlier broken run are still open.
  const std::string home = dir + "\\" + name;
  CreateDirectoryA(home.c_str(), nullptr);
  CreateDirectoryA((home + "\\MSGBASE").c_str(), nullptr);
  bbs_fixture::WriteFile(home + "\\CONFIG.PRO", bbs_fixture::ConfigPro(home + "\\MSGBASE\\"));
  const std::string users = home + "\\MSGBASE\\USERS.BBS";
  {
    // A million records of zeros (every key FFFFFFFF): long enough to stop part-way.
    HANDLE h = CreateFileA(users.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 1016LL * 1000000;
    if (h == INVALID_HANDLE_VALUE || !SetFilePointerEx(h, size, nullptr, FILE_BEGIN) || !SetEndOfFile(h))
      Fail("cannot make USERS.BBS, error " + std::to_string(GetLastError()));
    CloseHandle(h);
  }
  Outcome o;
  {
    Win32Host host;  // installs the handler; with no console the dialogue is a log on standard error
    Win32Files files;
    LineLog log([&](const char* bytes, size_t length) { o.log.append(bytes, length); }, [&] {
      return host.roles().keyboard.TakeBreak();
    });
    Home environment(home);
    Report report;
    std::thread sender([&] {
      for (int k = 0; k < 5000 && Read(home + "\\PHONE.IDX").size() < 12000; ++k) Sleep(1);
      ConsoleControlHandler()(event);
    });
    o.status = RunIndex(Roles{environment, files, log, log, report});
    sender.join();
    log.Refresh();
    o.reports = report.lines;
  }
  const std::string index = Read(home + "\\PHONE.IDX");
  std::string label = std::string(name) + ": ";
  if (o.status != 255) Fail(label + "status " + std::to_string(o.status) + " " + o.log);
  if (!o.reports.empty()) Fail(label + "a RunError line");
  if (o.log.find("^C\r\n") == std::string::npos) Fail(label + "no ^C: " + o.log);
  if (o.log.find("Done") != std::string::npos) Fail(label + "Done");
  const std::string zero_prefix = std::string("\x30\x00\x00\xFA", 4);
  if (index.size() < 4 || index.compare(0, 4, zero_prefix) != 0 ||
      index.find_first_not_of('\xFF', 4) != std::string::npos || index.size() >= 4 + 12 * 1000000u)
    Fail(label + "PHONE.IDX no true prefix, " + std::to_string(index.size()) + " bytes");
  std::printf("%s: status %d, %u bytes of PHONE.IDX\n", name, o.status, static_cast<unsigned>(index.size()));
}

}  // namespace
}  // namespace phoneidx

int main(int argc, char** argv) {
  using namespace phoneidx;
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  CreateDirectoryA((dir + "\\BBS").c_str(), nullptr);
  CreateDirectoryA((dir + "\\BBS\\MSGBASE").c_str(), nullptr);
  const std::string home = dir + "\\BBS";
  bbs_fixture::WriteFile(home + "\\CONFIG.PRO", bbs_fixture::ConfigPro(home + "\\MSGBASE\\"));
  bbs_fixture::WriteFile(home + "\\MSGBASE\\USERS.BBS",
                         bbs_fixture::Concat({bbs_fixture::UserRecord("Harold Quilmore", "(540) 678-0756", "540/678-4053"),
                                              bbs_fixture::UserRecord("abc", "12345", ""),
                                              bbs_fixture::UserRecord("", "", "802-555-0199")}));
  WalkEveryCall(home);
  BreakDuringEveryCall(home);
  BreakDuringTheRun(dir, CTRL_BREAK_EVENT, "Ctrl-Break");
  BreakDuringTheRun(dir, CTRL_C_EVENT, "Ctrl-C");
  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
