// The one table that turns the host's errno into the DOS error numbers the
// index run reports.
#ifndef PHONEIDX_HOST_POSIX_DOS_ERRORS_H
#define PHONEIDX_HOST_POSIX_DOS_ERRORS_H

#include "host/host.h"

namespace phoneidx {

enum class FileOp { kOpen, kCreate, kSeek, kRead, kWrite, kClose };

// `dir_exists` tells, for ENOENT on an open, whether the file's directory
// exists (file not found) or not (path not found).
DosError DosErrorFromErrno(int error, FileOp op, bool dir_exists);

}  // namespace phoneidx

#endif
