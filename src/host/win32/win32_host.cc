#include "host/win32/win32_host.h"

#include <string.h>

#include "host/win32/dos_errors.h"
#include "host/win32/win32_console.h"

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

// The command line after the program's own name, as DOS would give it.
std::string CommandTail() {
  const char* line = GetCommandLineA();
  if (*line == '"') {
    ++line;
    while (*line && *line != '"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != ' ' && *line != '\t') ++line;
  }
  return line;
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

bool IdentityOf(HANDLE h, Win32Host::Identity* out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  *out = Win32Host::Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

}  // namespace

Win32Host::Win32Host() : tail_(CommandTail()) {
  ClaimStandardHandles();
  SetConsoleCtrlHandler(OnControl, TRUE);
  console_ = OpenWin32Console(&g_break);
  if (!console_) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    console_ = OpenLogConsole([err](const char* bytes, size_t length) { WriteAllTo(err, bytes, length); });
  }
}

Win32Host::~Win32Host() { Finish(); }

void Win32Host::Finish() {
  console_->Flush();
  console_->EndKeys();
}

size_t Win32Host::environment(const char* name, char* out, size_t capacity) {
  char small[512];
  DWORD n = GetEnvironmentVariableA(name, small, sizeof small);
  if (n == 0) return 0;  // unset, or set to nothing
  std::string value;
  if (n < sizeof small) {
    value.assign(small, n);
  } else {
    std::vector<char> big(n);
    DWORD m = GetEnvironmentVariableA(name, big.data(), n);
    if (m == 0 || m >= n) return 0;
    value.assign(big.data(), m);
  }
  memcpy(out, value.data(), value.size() < capacity ? value.size() : capacity);
  return value.size();
}

size_t Win32Host::command_tail(char* out, size_t capacity) {
  memcpy(out, tail_.data(), tail_.size() < capacity ? tail_.size() : capacity);
  return tail_.size();
}

HANDLE Win32Host::At(int handle) const {
  return handle >= 0 && static_cast<size_t>(handle) < handles_.size() ? handles_[handle] : INVALID_HANDLE_VALUE;
}

DosError Win32Host::Open(const char* name, DWORD disposition, int* handle) {
  // Read and write access, sharing both, as a DOS program in compatibility
  // mode would: a BBS that holds USERS.BBS open does not stop the run.
  HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  Win32Op op = disposition == OPEN_EXISTING ? Win32Op::kOpen : Win32Op::kCreate;
  if (h == INVALID_HANDLE_VALUE) return DosErrorFromWin32(GetLastError(), op);
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  // A device or a pipe under a file's name is refused, not read or written.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return 5;
  }
  Identity identity = {0, 0, 0};
  const bool known = IdentityOf(h, &identity);
  if (op == Win32Op::kOpen) {
    if (known) inputs_.push_back(identity);
  } else if (DosError refused = EmptyCreated(h, existed, known, identity)) {
    CloseHandle(h);
    return refused;
  }
  for (size_t k = 0; k < handles_.size(); ++k) {
    if (handles_[k] == INVALID_HANDLE_VALUE) {
      handles_[k] = h;
      *handle = static_cast<int>(k);
      return 0;
    }
  }
  handles_.push_back(h);
  *handle = static_cast<int>(handles_.size() - 1);
  return 0;
}

// The file to create was opened without emptying it: it is emptied only once
// it is known to be none of the BBS's own files (a link to USERS.BBS, or one
// swapped in just before the open), and, as creating would, refused when it
// is hidden or a system file.
DosError Win32Host::EmptyCreated(HANDLE h, bool existed, bool known, const Identity& identity) {
  for (const Identity& input : inputs_)
    if (known && input.volume == identity.volume && input.index_high == identity.index_high &&
        input.index_low == identity.index_low)
      return 5;
  if (!existed) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY)))
    return 5;
  if (!SetEndOfFile(h)) return DosErrorFromWin32(GetLastError(), Win32Op::kCreate);
  return 0;
}

DosError Win32Host::open_existing(const char* name, int* handle) { return Open(name, OPEN_EXISTING, handle); }
DosError Win32Host::create(const char* name, int* handle) { return Open(name, OPEN_ALWAYS, handle); }

DosError Win32Host::seek(int handle, uint32_t position) {
  LARGE_INTEGER to;
  to.QuadPart = position;
  if (!SetFilePointerEx(At(handle), to, nullptr, FILE_BEGIN)) return DosErrorFromWin32(GetLastError(), Win32Op::kSeek);
  return 0;
}

DosError Win32Host::read(int handle, void* buffer, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    DWORD n = 0;
    if (!ReadFile(At(handle), static_cast<char*>(buffer) + *done, static_cast<DWORD>(size - *done), &n, nullptr))
      return DosErrorFromWin32(GetLastError(), Win32Op::kRead);
    if (n == 0) break;  // end of file: a short read
    *done += n;
  }
  return 0;
}

DosError Win32Host::write(int handle, const void* data, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    DWORD n = 0;
    if (!WriteFile(At(handle), static_cast<const char*>(data) + *done, static_cast<DWORD>(size - *done), &n, nullptr))
      return DosErrorFromWin32(GetLastError(), Win32Op::kWrite);
    if (n == 0) break;
    *done += n;
  }
  return 0;
}

uint32_t Win32Host::file_size(int handle) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(At(handle), &size) || size.QuadPart < 0) return 0;
  return size.QuadPart > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(size.QuadPart);
}

DosError Win32Host::close(int handle) {
  HANDLE h = At(handle);
  if (h == INVALID_HANDLE_VALUE) return 6;
  handles_[handle] = INVALID_HANDLE_VALUE;
  if (!CloseHandle(h)) return DosErrorFromWin32(GetLastError(), Win32Op::kClose);
  return 0;
}

void Win32Host::write_text(const char* text, size_t length) { console_->Write(text, length); }
void Win32Host::end_line() { console_->EndLine(); }
int Win32Host::cursor_row() { return console_->Row(); }
void Win32Host::move_cursor(int column, int row) { console_->MoveTo(column, row); }
bool Win32Host::refresh_due() { return console_->RefreshDue(); }
void Win32Host::refresh() { console_->Flush(); }
void Win32Host::begin_keys() {
  InterlockedExchange(&g_typing, 1);
  console_->BeginKeys();
}
Key Win32Host::read_key() { return console_->ReadKey(); }
void Win32Host::erase_shown(const uint8_t* bytes, size_t length) { console_->EraseShown(bytes, length); }
void Win32Host::end_keys() {
  console_->EndKeys();
  InterlockedExchange(&g_typing, 0);
}
void Win32Host::discard_typeahead() { console_->DiscardTypeahead(); }

bool Win32Host::take_break() { return InterlockedExchange(&g_break, 0) != 0; }

void Win32Host::report_line(const char* text, size_t length) {
  console_->Flush();
  std::string line(text, length);
  line += "\r\n";
  WriteAllTo(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), line.size());
}

}  // namespace phoneidx
