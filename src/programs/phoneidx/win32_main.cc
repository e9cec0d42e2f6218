/*
 * Runs the indexer on the Win32 host, with options in the DOS style.
 */
#include "hosts/win32/win32_host.h"
#include "index_run/index_run.h"

int main() {
  phoneidx::Win32Host host;
  return phoneidx::RunIndex(host.roles(), phoneidx::OptionStyle::kDos);
}
