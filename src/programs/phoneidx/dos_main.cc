#include "hosts/dos/dos_host.h"
#include "index_run/index_run.h"

// Everything lives in one 64 KiB segment; the host and the run's buffers are
// on the stack.
extern "C" int dos_main() {
  phoneidx::DosHost host;
  return phoneidx::RunIndex(host.roles(), phoneidx::OptionStyle::kDos);
}
