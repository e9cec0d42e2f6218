// KEYFEED FILE [TICKS]: stays resident and answers the keyboard (int 16h)
// from FILE, a list of 16-bit key codes (scan code high, character low) as
// the BIOS gives them; FFFFh stands for Ctrl-Break. With TICKS, Ctrl-Break
// also comes by itself that many clock ticks (1/18.2 s) later. When the list
// is used up the real keyboard answers again.
#include "dos_tool.h"

extern "C" {
uint16_t kf_keys[1024];
uint16_t kf_count;
uint16_t kf_pos;
uint16_t kf_ticks;
phoneidx::dos::Vector kf_old16;
phoneidx::dos::Vector kf_old1c;
void kf_int16();
void kf_int1c();
extern char __bss_end[];
}

extern "C" int dos_main() {
  using namespace dos_tool;
  Words w = SplitTail();
  if (w.count < 1) return 1;
  Regs r = {0x3D00, 0, 0, Offset(w.word[0]), 0, 0, false};
  phoneidx::dos::Int21(r);
  if (r.carry) return 2;
  uint16_t handle = r.ax;
  r = Regs{0x3F00, handle, sizeof kf_keys, Offset(kf_keys), 0, 0, false};
  phoneidx::dos::Int21(r);
  kf_count = static_cast<uint16_t>(r.ax / 2);
  r = Regs{0x3E00, handle, 0, 0, 0, 0, false};
  phoneidx::dos::Int21(r);
  if (w.count >= 2)
    for (const char* c = w.word[1]; *c >= '0' && *c <= '9'; ++c) kf_ticks = static_cast<uint16_t>(kf_ticks * 10 + (*c - '0'));

  const uint16_t cs = phoneidx::dos::CodeSegment();
  kf_old16 = phoneidx::dos::GetVector(0x16);
  phoneidx::dos::SetVector(0x16, phoneidx::dos::Vector{Offset(reinterpret_cast<const void*>(kf_int16)), cs});
  if (kf_ticks) {
    kf_old1c = phoneidx::dos::GetVector(0x1C);
    phoneidx::dos::SetVector(0x1C, phoneidx::dos::Vector{Offset(reinterpret_cast<const void*>(kf_int1c)), cs});
  }
  // Keep the program up to the end of its data, then return to DOS.
  const uint16_t paragraphs = static_cast<uint16_t>((Offset(__bss_end) + 15) / 16);
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x3100)), "d"(paragraphs) : "memory");
  return 0;
}
