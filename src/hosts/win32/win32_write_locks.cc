/*
 * Tests for a writer by trying a read-only open that shares reading alone.
 */
#include "hosts/win32/win32_write_locks.h"

#include <windows.h>

namespace phoneidx {

bool Win32WriteLocks::BeingWritten(const char* name) {
  HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  // Other failures, such as a missing file, count as not being written.
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace phoneidx
