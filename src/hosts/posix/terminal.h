// The controlling terminal as the screen and the keyboard.
#ifndef PHONEIDX_HOSTS_POSIX_TERMINAL_H
#define PHONEIDX_HOSTS_POSIX_TERMINAL_H

#include <signal.h>

#include <memory>

#include "roles/console.h"

namespace phoneidx {

// Opens the controlling terminal; nullptr when the process has none. From
// then on, while the program is in the foreground, the terminal does not
// echo keys and has no output flow control (a Ctrl-S must not hold back a
// break); the prompt reads keys in raw mode. The keyboard break is the mark
// that the host's signal handlers set; `quit_key_breaks`: the terminal's quit
// key is the break while the answer is typed (false when the caller ignores
// SIGQUIT). `before_modes` runs once the terminal is found, before its
// modes change: the host's handlers that put them back go in there.
std::unique_ptr<Console> OpenTerminal(volatile sig_atomic_t* break_mark, bool quit_key_breaks, void (*before_modes)());

// For the host's signal handlers; all are safe there.
// Puts the terminal back as it was found and empties its keyboard buffer:
// the last thing before the program ends.
void RestoreTerminalNow();
// Before a stop: the terminal as it was found, for the shell.
void LendTerminalNow();
// After a stop: the program's own modes again, if it is in the foreground,
// and the current line drawn again when the screen is next written.
void ResumeTerminalNow();
// The window's size changed: read it again before the next draw.
void NoteTerminalResized();
// True while the answer to the prompt is being typed, and from the moment
// the terminal was found gone then: a SIGHUP now is the prompt's hang-up.
bool HangUpIsAtPrompt();

}  // namespace phoneidx

#endif
