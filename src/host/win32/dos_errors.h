// The one table that turns Windows' error codes into the DOS error numbers
// the index run reports. Where the two overlap (2, 3, 4, 5) they are the
// same; the device errors 19 to 31 are DOS's critical errors, 150 to 162.
#ifndef PHONEIDX_HOST_WIN32_DOS_ERRORS_H
#define PHONEIDX_HOST_WIN32_DOS_ERRORS_H

#include <stdint.h>

#include "host/host.h"

namespace phoneidx {

enum class Win32Op { kOpen, kCreate, kSeek, kRead, kWrite, kClose };

DosError DosErrorFromWin32(uint32_t code, Win32Op op);

}  // namespace phoneidx

#endif
