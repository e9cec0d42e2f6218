// The POSIX console: the controlling terminal when there is one.
#ifndef PHONEIDX_HOST_POSIX_CONSOLE_H
#define PHONEIDX_HOST_POSIX_CONSOLE_H

#include <signal.h>

#include <memory>

#include "host/common/screen_console.h"

namespace phoneidx {

// Opens the controlling terminal; nullptr when the process has none.
std::unique_ptr<ScreenConsole> OpenTerminalConsole(volatile sig_atomic_t* break_mark);

// Puts a terminal left in raw mode back as it was. Safe in a signal handler.
void RestoreTerminalNow();

}  // namespace phoneidx

#endif
