// The Windows console as the screen and the keyboard: CONOUT$ and CONIN$,
// whatever standard output and input are.
#ifndef PHONEIDX_HOSTS_WIN32_WIN_CONSOLE_H
#define PHONEIDX_HOSTS_WIN32_WIN_CONSOLE_H

#include <memory>

#include "roles/console.h"

namespace phoneidx {

// nullptr when the process has no console (a service, a pipe, CI). The
// break mark is set by the host's control handler; `typing` is raised while
// a line is typed, when Ctrl-C is an ordinary key.
std::unique_ptr<Console> OpenWinConsole(volatile long* break_mark, volatile long* typing);

}  // namespace phoneidx

#endif
