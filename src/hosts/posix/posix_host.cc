#include "hosts/posix/posix_host.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "bbs_home/bbs_home.h"
#include "hosts/common/line_log.h"
#include "hosts/posix/path_hint.h"
#include "hosts/posix/standard_descriptors.h"
#include "hosts/posix/terminal.h"
#include "hosts/posix/write_all.h"

namespace phoneidx {
namespace {

volatile sig_atomic_t g_break = 0;

// Signals that end the program by default (SIGHUP apart, below). Each is
// caught so that the terminal is put back first, and then ends the program
// as it would have.
const int kEndingSignals[] = {
    SIGTERM, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
    SIGIO,
};
const int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// A stack for the handlers, so that a stack overflow's SIGSEGV still puts
// the terminal back.
char g_signal_stack[64 * 1024];

bool IgnoredByCaller(int sig) {
  struct sigaction old;
  return sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
}

// No SA_RESTART: a waiting key read wakes up and looks at the marks.
void Install(int sig, void (*handler)(int), int flags = 0) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigfillset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

void Unblock(int sig) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void OnBreak(int) { g_break = 1; }

void EndBy(int sig) {
  RestoreTerminalNow();
  signal(sig, SIG_DFL);
  Unblock(sig);
  raise(sig);  // a fault's signal comes again when the handler returns
}

void OnEnd(int sig) { EndBy(sig); }

// A hang-up while the answer is typed: the answer never came. The run ends
// as at a break (255, no file opened); elsewhere SIGHUP ends the program.
void OnHangUp(int sig) {
  if (HangUpIsAtPrompt()) {
    g_break = 1;
    return;
  }
  EndBy(sig);
}

// The kernel's SIGPIPE for a write to a closed pipe comes from the process
// itself (or from no process): that write then fails with its error number,
// as the "Runtime error" line needs. One sent by another process ends the
// program like the other ending signals.
void OnPipe(int sig, siginfo_t* info, void*) {
  if (info != nullptr && info->si_pid != 0 && info->si_pid != getpid()) EndBy(sig);
}

void OnStop(int sig) {
  int saved_errno = errno;
  LendTerminalNow();
  signal(sig, SIG_DFL);
  Unblock(sig);
  raise(sig);  // stops here until continued
  Install(sig, OnStop);
  ResumeTerminalNow();
  errno = saved_errno;
}

void OnContinue(int) {
  int saved_errno = errno;
  ResumeTerminalNow();
  errno = saved_errno;
}

void OnResize(int) { NoteTerminalResized(); }

// A signal the caller left ignored (nohup, `trap '' INT`, a batch runner)
// stays ignored: that was the caller's choice.
//
// With or without a terminal: the break, SIGPIPE and SIGXFSZ.
void InstallRunSignals() {
  for (int sig : {SIGINT, SIGQUIT})
    if (!IgnoredByCaller(sig)) Install(sig, OnBreak);
  if (!IgnoredByCaller(SIGPIPE)) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    sigfillset(&action.sa_mask);
    action.sa_sigaction = OnPipe;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGPIPE, &action, nullptr);
  }
  // A write past the file-size limit must fail with EFBIG (a disk write
  // error, 101) rather than end the run with no word.
  signal(SIGXFSZ, SIG_IGN);
}

// Only once a terminal is there: every handler below does what the signal's
// own action does, after putting the terminal's modes back or before taking
// them again. With no terminal they would change nothing and cost two
// system calls each at every start.
void InstallTerminalSignals() {
  stack_t stack;
  memset(&stack, 0, sizeof stack);
  stack.ss_sp = g_signal_stack;
  stack.ss_size = sizeof g_signal_stack;
  sigaltstack(&stack, nullptr);
  if (!IgnoredByCaller(SIGHUP)) Install(SIGHUP, OnHangUp, SA_ONSTACK);
  for (int sig : kEndingSignals)
    if (!IgnoredByCaller(sig)) Install(sig, OnEnd, SA_ONSTACK);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    if (!IgnoredByCaller(sig)) Install(sig, OnEnd, SA_ONSTACK);
  for (int sig : kStopSignals)
    if (!IgnoredByCaller(sig)) Install(sig, OnStop);
  if (!IgnoredByCaller(SIGCONT)) Install(SIGCONT, OnContinue);
  if (!IgnoredByCaller(SIGWINCH)) Install(SIGWINCH, OnResize);
}

// Out of memory (a small `ulimit -d`): the run cannot go on, and says so
// rather than abort. DOS's number for it is 8, "insufficient memory". Files
// are as a failed step leaves them; the terminal is the user's again.
void OnOutOfMemory() {
  RestoreTerminalNow();
  static const char kLine[] = "phoneidx: out of memory (is the data size limit, ulimit -d, too small?)\n";
  WriteAll(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(8);
}

void ClaimStandardDescriptorsAndMemory() {
  std::set_new_handler(OnOutOfMemory);
  ClaimStandardDescriptors();
}

bool TakeBreakMark() {
  if (!g_break) return false;
  g_break = 0;
  return true;
}

// The terminal, or with none a log of screen lines on standard error.
std::unique_ptr<Console> TakeConsole() {
  const bool quit_key_breaks = !IgnoredByCaller(SIGQUIT);
  InstallRunSignals();
  std::unique_ptr<Console> terminal = OpenTerminal(&g_break, quit_key_breaks, InstallTerminalSignals);
  if (terminal) return terminal;
  return std::unique_ptr<Console>(
      new LineLog([](const char* bytes, size_t length) { WriteAll(STDERR_FILENO, bytes, length); }, TakeBreakMark));
}

void WriteStdout(const char* bytes, size_t length) { WriteAll(STDOUT_FILENO, bytes, length); }

}  // namespace

PosixHost::PosixHost(int argc, char** argv)
    : environment_((ClaimStandardDescriptorsAndMemory(), argc), argv),
      files_(FileAccess::kReadWrite),
      console_(TakeConsole()),
      report_(*console_, WriteStdout, "\n", [this] { WriteHint(); }) {}

void PosixHost::WriteHint() {
  std::string hint;
  if (!files_.missing().empty()) {
    hint = PathHint(files_.missing(), [](const char* name) -> const char* { return getenv(name); });
  } else {
    // The other 3 that names no file: a HOME too long to be taken whole.
    BbsHome home;
    HomeFromEnvironment(environment_, &home);
    if (home.too_long) hint = OverlongHomeHint(home.source);
  }
  WriteAll(STDERR_FILENO, hint.data(), hint.size());
}

PosixHost::~PosixHost() {
  console_->Refresh();
  RestoreTerminalNow();
}

Roles PosixHost::roles() { return Roles{environment_, files_, *console_, *console_, report_}; }

}  // namespace phoneidx
