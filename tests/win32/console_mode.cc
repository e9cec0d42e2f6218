// console_mode.exe: prints the console's input and output modes in hex, so
// that the Wine tests can tell whether phoneidx.exe put them back.
#include <windows.h>

#include <cstdio>

int main() {
  HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  DWORD in_mode = 0, out_mode = 0;
  if (!GetConsoleMode(in, &in_mode) || !GetConsoleMode(out, &out_mode)) {
    std::printf("no console\n");
    return 1;
  }
  std::printf("in %lx out %lx\n", static_cast<unsigned long>(in_mode), static_cast<unsigned long>(out_mode));
  return 0;
}
