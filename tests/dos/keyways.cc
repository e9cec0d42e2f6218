// KEYWAYS: the keys' check of tests/key_ways.h on the DOS build, run under
// DOSBox by the suite: status 0 when every way matches the definition,
// otherwise 1 and the first case that did not on standard output.
#include "../key_ways.h"
#include "dos_tool.h"

namespace {

void Say(const char* text, size_t length) {
  dos_tool::Regs r = {0x4000, 1, static_cast<uint16_t>(length), dos_tool::Offset(text), 0, 0, false};
  phoneidx::dos::Int21(r);
}

void SayNumber(unsigned value) {
  char text[8];
  Say(text, dos_tool::Decimal(value, text));
}

}  // namespace

extern "C" int dos_main() {
  key_ways::Mismatch first{};
  if (key_ways::EveryWayMatches(&first)) return 0;
  size_t n = 0;
  while (first.way[n]) ++n;
  Say(first.way, n);
  Say(": byte mix ", 11);
  SayNumber(static_cast<unsigned>(first.mix));
  Say(", length ", 9);
  SayNumber(static_cast<unsigned>(first.length));
  Say(", start ", 8);
  SayNumber(static_cast<unsigned>(first.start));
  Say("\r\n", 2);
  return 1;
}
