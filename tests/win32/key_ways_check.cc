// The keys' check of tests/key_ways.h on the Windows build, run under Wine
// by the suite: status 0 when every way matches the definition, otherwise
// 1 and the first case that did not.
#include <stdio.h>

#include "../key_ways.h"

int main() {
  key_ways::Mismatch first{};
  if (key_ways::EveryWayMatches(&first)) return 0;
  printf("%s: byte mix %d, length %u, start %u\n", first.way, first.mix, static_cast<unsigned>(first.length),
         static_cast<unsigned>(first.start));
  return 1;
}
