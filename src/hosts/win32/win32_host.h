// The Windows host for the index run: every role, set up for one run.
#ifndef PHONEIDX_HOSTS_WIN32_WIN32_HOST_H
#define PHONEIDX_HOSTS_WIN32_WIN32_HOST_H

#include <windows.h>

#include <memory>

#include "hosts/common/stdout_report.h"
#include "hosts/win32/win32_environment.h"
#include "hosts/win32/win32_files.h"
#include "roles/roles.h"

namespace phoneidx {

class Win32Host {
 public:
  // Claims the standard handles, installs the control handler, and takes
  // the console, or, with none, a log of screen lines on standard error.
  Win32Host();
  // Makes the screen current and puts the console's modes back.
  ~Win32Host();

  Roles roles();

 private:
  Win32Environment environment_;
  Win32Files files_;
  std::unique_ptr<Console> console_;
  StdoutReport report_;
};

// The console control handler the host installs. Tests hand it the events
// that a console under Wine does not deliver (Ctrl-Break from the keyboard).
PHANDLER_ROUTINE ConsoleControlHandler();

}  // namespace phoneidx

#endif
