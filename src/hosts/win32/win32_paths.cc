/*
 * Fills a view of one name with its full Windows path and whether a file, folder, device or
 * nothing is there.
 */
#include "hosts/win32/win32_paths.h"

#include <windows.h>

namespace phoneidx {

void Win32Paths::Look(const char* dos_name, HostPathView* out) {
  out->variable[0] = '\0';
  out->variable_length = 0;
  DWORD n = GetFullPathNameA(dos_name, sizeof out->host, out->host, nullptr);
  // A result of the buffer's size or more means the path did not fit; the name is then shown as
  // given, cut to fit.
  if (n == 0 || n >= sizeof out->host) {
    lstrcpynA(out->host, dos_name, sizeof out->host);
    n = lstrlenA(out->host);
  }
  out->host_length = n;
  DWORD attributes = GetFileAttributesA(dos_name);
  if (attributes == INVALID_FILE_ATTRIBUTES) out->state = PathState::kMissing;
  else if (attributes & FILE_ATTRIBUTE_DIRECTORY) out->state = PathState::kFolder;
  else if (attributes & FILE_ATTRIBUTE_DEVICE) out->state = PathState::kOther;
  else out->state = PathState::kFile;
}

}  // namespace phoneidx
