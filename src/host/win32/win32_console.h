// The Windows console as the console: CONOUT$ and CONIN$, whatever standard
// output and input are.
#ifndef PHONEIDX_HOST_WIN32_WIN32_CONSOLE_H
#define PHONEIDX_HOST_WIN32_WIN32_CONSOLE_H

#include <memory>

#include "host/common/screen_console.h"

namespace phoneidx {

// nullptr when the process has no console (a service, a pipe, CI).
std::unique_ptr<ScreenConsole> OpenWin32Console(volatile long* break_mark);

}  // namespace phoneidx

#endif
