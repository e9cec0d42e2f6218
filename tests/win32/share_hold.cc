// SHARE_HOLD FILE [PROGRAM ARGS...]: opens FILE for reading and denies
// others writing, as a BBS may hold USERS.BBS; then runs PROGRAM, if
// given, while it holds the file and exits with PROGRAM's status, or else
// exits 0 at once. 90 + the error when FILE cannot be opened so, 80 when
// PROGRAM cannot be started. Run under Wine by the suite.
#include <windows.h>

#include <shellapi.h>

#include <string>

// Wide throughout: the paths may hold characters the ANSI code page has not.
int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) return 2;
  HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 90 + static_cast<int>(GetLastError() % 10);
  if (argc < 3) return 0;
  // The program's name quoted; its arguments as given, since phoneidx
  // splits its command line at blanks with no quoting.
  std::wstring command = std::wstring(L"\"") + argv[2] + L"\"";
  for (int k = 3; k < argc; ++k) command += std::wstring(L" ") + argv[k];
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) return 80;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(held);
  return static_cast<int>(status);
}
