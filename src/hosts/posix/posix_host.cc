#include "hosts/posix/posix_host.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "hosts/common/line_log.h"
#include "hosts/posix/path_hint.h"
#include "hosts/posix/standard_descriptors.h"
#include "hosts/posix/terminal.h"
#include "hosts/posix/write_all.h"

namespace phoneidx {
namespace {

volatile sig_atomic_t g_break = 0;

void OnBreak(int) { g_break = 1; }

// Ending from outside while a line is typed must not leave the terminal raw.
void OnEnd(int sig) {
  RestoreTerminalNow();
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnBreak;  // no SA_RESTART: a waiting key read wakes up
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
  action.sa_handler = OnEnd;
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A closed stdout must not turn an error number into death by signal.
  signal(SIGPIPE, SIG_IGN);
}

bool TakeBreakMark() {
  if (!g_break) return false;
  g_break = 0;
  return true;
}

// The terminal, or with none a log of screen lines on standard error.
std::unique_ptr<Console> TakeConsole() {
  InstallSignals();
  std::unique_ptr<Console> terminal = OpenTerminal(&g_break);
  if (terminal) return terminal;
  return std::unique_ptr<Console>(
      new LineLog([](const char* bytes, size_t length) { WriteAll(STDERR_FILENO, bytes, length); }, TakeBreakMark));
}

void WriteStdout(const char* bytes, size_t length) { WriteAll(STDOUT_FILENO, bytes, length); }

}  // namespace

PosixHost::PosixHost(int argc, char** argv)
    : environment_((ClaimStandardDescriptors(), argc), argv),
      files_(FileAccess::kReadWrite),
      console_(TakeConsole()),
      report_(*console_, WriteStdout, "\n", [this] { WriteHint(); }) {}

void PosixHost::WriteHint() {
  if (files_.missing().empty()) return;
  const std::string hint = PathHint(files_.missing(), [](const char* name) -> const char* { return getenv(name); });
  WriteAll(STDERR_FILENO, hint.data(), hint.size());
}

PosixHost::~PosixHost() {
  console_->Refresh();
  RestoreTerminalNow();
}

Roles PosixHost::roles() { return Roles{environment_, files_, *console_, *console_, report_}; }

}  // namespace phoneidx
