// The DOS floor: the int 21h calls an index run needs and nothing else, made
// directly: CONFIG.PRO opened (3Dh), moved to (42h), read (3Fh) and closed
// (3Eh); USERS.BBS opened and sized once (42h to the end and back); PHONE.IDX
// created (3Ch) with its signature (40h); per record one 1016-byte read and
// three 4-byte writes; both files closed.
//   DOSFLOOR HOME   (a DOS directory ending in a backslash)
#include <stddef.h>
#include <stdint.h>

namespace {

struct Regs {
  uint16_t ax, bx, cx, dx;
};

// Returns false when DOS sets the carry flag.
inline bool Dos(Regs& r) {
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %4" : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=qm"(carry) : : "memory", "cc");
  return !carry;
}

inline uint16_t Off(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

bool Join(char* out, size_t room, const char* a, size_t la, const char* b) {
  size_t lb = 0;
  while (b[lb]) ++lb;
  if (la + lb + 1 > room) return false;
  for (size_t k = 0; k < la; ++k) out[k] = a[k];
  for (size_t k = 0; k <= lb; ++k) out[la + k] = b[k];
  return true;
}

char home[128], path[192], dir[62];
uint8_t record[1016];
const uint8_t kSignature[4] = {0x30, 0x00, 0x00, 0xFA};

}  // namespace

extern "C" int dos_main() {
  // The first word of the command tail (PSP offset 80h).
  const volatile uint8_t* tail = reinterpret_cast<const volatile uint8_t*>(0x80);
  size_t at = 1, end = 1u + tail[0], n = 0;
  while (at < end && tail[at] <= 0x20) ++at;
  while (at < end && tail[at] > 0x20 && n < sizeof home - 1) home[n++] = static_cast<char>(tail[at++]);
  if (n == 0) return 2;

  Regs r;
  if (!Join(path, sizeof path, home, n, "CONFIG.PRO")) return 1;
  r = {0x3D02, 0, 0, Off(path)};
  if (!Dos(r)) return 1;
  const uint16_t config = r.ax;
  r = {0x4200, config, 0, 239};
  if (!Dos(r)) return 1;
  r = {0x3F00, config, 61, Off(dir)};
  if (!Dos(r) || r.ax != 61) return 1;
  r = {0x3E00, config, 0, 0};
  if (!Dos(r)) return 1;

  size_t dir_length = 0;
  while (dir_length < 61 && dir[dir_length]) ++dir_length;
  if (!Join(path, sizeof path, dir, dir_length, "USERS.BBS")) return 1;
  r = {0x3D02, 0, 0, Off(path)};
  if (!Dos(r)) return 1;
  const uint16_t users = r.ax;
  r = {0x4202, users, 0, 0};
  if (!Dos(r)) return 1;
  const uint32_t size = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  r = {0x4200, users, 0, 0};
  if (!Dos(r)) return 1;

  if (!Join(path, sizeof path, home, n, "PHONE.IDX")) return 1;
  r = {0x3C00, 0, 0, Off(path)};
  if (!Dos(r)) return 1;
  const uint16_t index = r.ax;
  r = {0x4000, index, 4, Off(kSignature)};
  if (!Dos(r) || r.ax != 4) return 1;

  const uint32_t count = size / 1016;
  for (uint32_t k = 0; k < count; ++k) {
    r = {0x3F00, users, 1016, Off(record)};
    if (!Dos(r) || r.ax != 1016) return 1;
    for (uint16_t key = 0; key < 12; key += 4) {
      r = {0x4000, index, 4, Off(record + key)};
      if (!Dos(r) || r.ax != 4) return 1;
    }
  }
  r = {0x3E00, users, 0, 0};
  if (!Dos(r)) return 1;
  r = {0x3E00, index, 0, 0};
  return Dos(r) ? 0 : 1;
}
