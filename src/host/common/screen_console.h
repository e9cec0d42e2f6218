// What a host's console does for it, whatever the machine: the screen and
// keyboard themselves (a terminal, the Windows console), or, with none, a
// log of finished screen lines on standard error. Hosts translate the core's
// console calls to these.
#ifndef PHONEIDX_HOST_COMMON_SCREEN_CONSOLE_H
#define PHONEIDX_HOST_COMMON_SCREEN_CONSOLE_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>

#include "host/host.h"

namespace phoneidx {

class ScreenConsole {
 public:
  virtual ~ScreenConsole() {}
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

// Where a log console's finished lines go (standard error).
using LineSink = std::function<void(const char* bytes, size_t length)>;

// No screen: each row is written once, as a screen would finally show it,
// with CR LF; a line read is empty at once.
std::unique_ptr<ScreenConsole> OpenLogConsole(LineSink sink);
// Output dropped, a line read empty: for tools that have no dialogue.
std::unique_ptr<ScreenConsole> OpenSilentConsole();

}  // namespace phoneidx

#endif
