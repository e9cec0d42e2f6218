/* The Win32 floor: the calls an index run needs and nothing else, as
   posix_floor.c makes them on POSIX: CONFIG.PRO opened, positioned, read and
   closed; USERS.BBS opened and sized once; PHONE.IDX created with its
   signature; per record one 1016-byte ReadFile and three 4-byte WriteFile
   calls; both files closed.
     win32_floor.exe HOME   (a folder name ending in a backslash) */
#include <windows.h>
#include <string.h>

static HANDLE OpenRW(const char* name, DWORD disposition) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                     disposition, FILE_ATTRIBUTE_NORMAL, NULL);
}

static int Join(char* out, size_t room, const char* a, const char* b) {
  size_t la = strlen(a), lb = strlen(b);
  if (la + lb + 1 > room) return -1;
  memcpy(out, a, la);
  memcpy(out + la, b, lb + 1);
  return 0;
}

int main(int argc, char** argv) {
  char path[1024], dir[62] = {0};
  static const unsigned char signature[4] = {0x30, 0x00, 0x00, 0xFA};
  unsigned char record[1016];
  DWORD n;
  LARGE_INTEGER size;
  HANDLE config, users, index;
  long long count, k;
  if (argc != 2) return 2;
  if (Join(path, sizeof path, argv[1], "CONFIG.PRO") != 0) return 1;
  config = OpenRW(path, OPEN_EXISTING);
  if (config == INVALID_HANDLE_VALUE || SetFilePointer(config, 239, NULL, FILE_BEGIN) != 239 ||
      !ReadFile(config, dir, 61, &n, NULL) || n != 61 || !CloseHandle(config))
    return 1;
  if (Join(path, sizeof path, dir, "USERS.BBS") != 0) return 1;
  users = OpenRW(path, OPEN_EXISTING);
  if (users == INVALID_HANDLE_VALUE || !GetFileSizeEx(users, &size)) return 1;
  if (Join(path, sizeof path, argv[1], "PHONE.IDX") != 0) return 1;
  index = OpenRW(path, CREATE_ALWAYS);
  if (index == INVALID_HANDLE_VALUE || !WriteFile(index, signature, 4, &n, NULL) || n != 4) return 1;
  count = size.QuadPart / 1016;
  for (k = 0; k < count; ++k) {
    if (!ReadFile(users, record, sizeof record, &n, NULL) || n != sizeof record) return 1;
    if (!WriteFile(index, record, 4, &n, NULL) || n != 4 || !WriteFile(index, record + 4, 4, &n, NULL) || n != 4 ||
        !WriteFile(index, record + 8, 4, &n, NULL) || n != 4)
      return 1;
  }
  return CloseHandle(users) && CloseHandle(index) ? 0 : 1;
}
