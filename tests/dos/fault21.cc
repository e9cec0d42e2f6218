// FAULT21 [24,FF,N,CODE] [23,FF,N]: stays resident and, on the N-th int 21h
// call of function FFh (hex) from then on, raises the critical-error handler
// (24) with device error CODE (0 write-protected, 2 drive not ready), or the
// Ctrl-C handler (23). DOSBox raises neither for its mounted folders; this
// makes the program's own handlers meet them.
#include "dos_tool.h"

extern "C" {
uint8_t ft_crit_func;
uint16_t ft_crit_left;
uint16_t ft_crit_code;
uint8_t ft_break_func;
uint16_t ft_break_left;
uint8_t ft_answer;
phoneidx::dos::Vector ft_old21;
void ft_int21();
extern char __bss_end[];
}

namespace {

unsigned Number(const char*& at, unsigned base) {
  unsigned value = 0;
  for (;; ++at) {
    char c = *at;
    unsigned digit = c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0')
                     : base == 16 && c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                     : base == 16 && c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                                                          : base;
    if (digit >= base) break;
    value = value * base + digit;
  }
  if (*at == ',') ++at;
  return value;
}

// One setting: "24,FF,N,CODE" or "23,FF,N".
bool Take(const char* word) {
  const char* at = word;
  const unsigned which = Number(at, 10);
  const unsigned function = Number(at, 16);
  const unsigned count = Number(at, 10);
  if (which == 24) {
    ft_crit_func = static_cast<uint8_t>(function);
    ft_crit_left = static_cast<uint16_t>(count);
    ft_crit_code = static_cast<uint16_t>(Number(at, 10));
    return true;
  }
  if (which == 23) {
    ft_break_func = static_cast<uint8_t>(function);
    ft_break_left = static_cast<uint16_t>(count);
    return true;
  }
  return false;
}

}  // namespace

extern "C" int dos_main() {
  using namespace dos_tool;
  Words w = SplitTail();
  if (w.count < 1) return 1;
  for (int k = 0; k < w.count; ++k)
    if (!Take(w.word[k])) return 1;
  ft_old21 = phoneidx::dos::GetVector(0x21);
  phoneidx::dos::SetVector(0x21, phoneidx::dos::Vector{Offset(reinterpret_cast<const void*>(ft_int21)),
                                                       phoneidx::dos::CodeSegment()});
  // Keep the program up to the end of its data, then return to DOS.
  const uint16_t paragraphs = static_cast<uint16_t>((Offset(__bss_end) + 15) / 16);
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x3100)), "d"(paragraphs) : "memory");
  return 0;
}
