// The POSIX host for the index run: every role, set up for one run.
#ifndef PHONEIDX_HOSTS_POSIX_POSIX_HOST_H
#define PHONEIDX_HOSTS_POSIX_POSIX_HOST_H

#include <memory>

#include "hosts/common/stdout_report.h"
#include "hosts/posix/posix_environment.h"
#include "hosts/posix/posix_files.h"
#include "roles/roles.h"

namespace phoneidx {

class PosixHost {
 public:
  // Claims the standard descriptors, installs the break and end signals, and
  // takes the controlling terminal as the console, or, with none, a log of
  // screen lines on standard error.
  PosixHost(int argc, char** argv);
  // Makes the screen current and leaves the terminal as it was found.
  ~PosixHost();

  Roles roles();

 private:
  // After a file or path was not found: where it was looked for.
  void WriteHint();

  PosixEnvironment environment_;
  PosixFiles files_;
  std::unique_ptr<Console> console_;
  StdoutReport report_;
};

}  // namespace phoneidx

#endif
