// The one table that turns Windows' error codes into the DOS error numbers
// the index run reports. Where the two overlap (2, 3, 4, 5) they are the
// same; the device errors 19 to 31 are DOS's critical errors, 150 to 162.
#ifndef PHONEIDX_HOSTS_WIN32_WIN32_ERROR_TABLE_H
#define PHONEIDX_HOSTS_WIN32_WIN32_ERROR_TABLE_H

#include <stdint.h>

#include "roles/dos_error.h"

namespace phoneidx {

DosError DosErrorFromWin32(uint32_t code, FileOp op);

}  // namespace phoneidx

#endif
