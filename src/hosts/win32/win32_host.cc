#include "hosts/win32/win32_host.h"

#include <windows.h>

#include "hosts/common/line_log.h"
#include "hosts/win32/win_console.h"

namespace phoneidx {
namespace {

volatile long g_break = 0;
volatile long g_typing = 0;  // the answer is being typed

// Runs on a thread of its own: only the mark is set here. While the answer
// is typed Ctrl-C is an ordinary key (and ignored), whatever the console
// makes of it; Ctrl-Break is the break.
BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT && g_typing) return TRUE;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&g_break, 1);
    return TRUE;
  }
  return FALSE;
}

void WriteAllTo(HANDLE handle, const char* bytes, size_t length) {
  while (length > 0) {
    DWORD done = 0;
    if (!WriteFile(handle, bytes, static_cast<DWORD>(length), &done, nullptr) || done == 0) return;
    bytes += done;
    length -= done;
  }
}

// A standard handle the caller closed or never gave is replaced by the null
// device: its stale number could otherwise be handed out again for a BBS
// file, which would then receive the "Runtime error" line or the log.
void ClaimStandardHandles() {
  const DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : kStandard) {
    HANDLE h = GetStdHandle(which);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) {
      SetLastError(NO_ERROR);
      if (GetFileType(h) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR) continue;
    }
    SetStdHandle(which, CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
  }
}

bool TakeBreakMark() { return InterlockedExchange(&g_break, 0) != 0; }

// The console, or with none a log of screen lines on standard error.
std::unique_ptr<Console> TakeConsole() {
  ClaimStandardHandles();
  SetConsoleCtrlHandler(OnControl, TRUE);
  std::unique_ptr<Console> console = OpenWinConsole(&g_break, &g_typing);
  if (console) return console;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  return std::unique_ptr<Console>(
      new LineLog([err](const char* bytes, size_t length) { WriteAllTo(err, bytes, length); }, TakeBreakMark));
}

void WriteStdout(const char* bytes, size_t length) { WriteAllTo(GetStdHandle(STD_OUTPUT_HANDLE), bytes, length); }

}  // namespace

PHANDLER_ROUTINE ConsoleControlHandler() { return OnControl; }

Win32Host::Win32Host()
    : console_(TakeConsole()), report_(*console_, WriteStdout, "\r\n") {}

Win32Host::~Win32Host() {
  console_->Refresh();
  console_->EndKeys();
}

Roles Win32Host::roles() { return Roles{environment_, files_, *console_, *console_, report_}; }

}  // namespace phoneidx
