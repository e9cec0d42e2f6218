// The controlling terminal as the screen and the keyboard.
#ifndef PHONEIDX_HOSTS_POSIX_TERMINAL_H
#define PHONEIDX_HOSTS_POSIX_TERMINAL_H

#include <signal.h>

#include <memory>

#include "roles/console.h"

namespace phoneidx {

// Opens the controlling terminal; nullptr when the process has none. The
// keyboard break is the mark that the host's signal handlers set.
std::unique_ptr<Console> OpenTerminal(volatile sig_atomic_t* break_mark);

// Puts a terminal left in raw mode back as it was. Safe in a signal handler.
void RestoreTerminalNow();

}  // namespace phoneidx

#endif
