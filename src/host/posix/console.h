// The POSIX console: the controlling terminal when there is one, else a log of
// finished screen lines on standard error.
#ifndef PHONEIDX_HOST_POSIX_CONSOLE_H
#define PHONEIDX_HOST_POSIX_CONSOLE_H

#include <stddef.h>
#include <signal.h>
#include <stdint.h>

#include <memory>

#include "host/host.h"

namespace phoneidx {

class PosixConsole {
 public:
  virtual ~PosixConsole() {}
  virtual void Write(const char* text, size_t length) = 0;
  virtual void EndLine() = 0;
  virtual int Row() = 0;
  virtual void MoveTo(int column, int row) = 0;
  virtual bool RefreshDue() = 0;
  virtual void Flush() = 0;  // make the screen current
  virtual void BeginKeys() = 0;
  virtual Key ReadKey() = 0;
  virtual void EraseShown(const uint8_t* bytes, size_t length) = 0;
  virtual void EndKeys() = 0;
  virtual void DiscardTypeahead() = 0;
};

// Opens the controlling terminal; nullptr when the process has none.
std::unique_ptr<PosixConsole> OpenTerminalConsole(volatile sig_atomic_t* break_mark);
// Lines as the screen would finally read them, written to `fd` (stderr).
std::unique_ptr<PosixConsole> OpenLogConsole(int fd);

// Puts a terminal left in raw mode back as it was. Safe in a signal handler.
void RestoreTerminalNow();

}  // namespace phoneidx

#endif
