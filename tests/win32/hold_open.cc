// A test helper for Windows: holds a file open as a run of phoneidx holds
// PHONE.IDX (writing, others may only read) until told to let go.
//   hold_open FILE READY RELEASE
// makes READY once the file is held, and closes it once RELEASE exists (or
// after a minute).
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  HANDLE held = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  for (int tenth = 0; tenth < 600 && GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES; ++tenth) Sleep(100);
  CloseHandle(held);
  return 0;
}
