// The one table that turns the host's errno into the DOS error numbers the
// index run reports.
#ifndef PHONEIDX_HOSTS_POSIX_ERRNO_TABLE_H
#define PHONEIDX_HOSTS_POSIX_ERRNO_TABLE_H

#include "roles/dos_error.h"

namespace phoneidx {

// `dir_exists` tells, for ENOENT on an open, whether the file's directory
// exists (file not found) or not (path not found).
DosError DosErrorFromErrno(int error, FileOp op, bool dir_exists);

}  // namespace phoneidx

#endif
