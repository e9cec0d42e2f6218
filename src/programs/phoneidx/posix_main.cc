/*
 * Runs the indexer on a host built from the command line; its result is the exit status.
 */
#include "hosts/posix/posix_host.h"
#include "index_run/index_run.h"

int main(int argc, char** argv) {
  phoneidx::PosixHost host(argc, argv);
  return phoneidx::RunIndex(host.roles());
}
