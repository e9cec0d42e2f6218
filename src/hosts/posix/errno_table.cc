#include "hosts/posix/errno_table.h"

#include <errno.h>

namespace phoneidx {

DosError DosErrorFromErrno(int error, FileOp op, bool dir_exists) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return (op == FileOp::kOpen && dir_exists) ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:  // a lease or mandatory lock held by another process
      return 5;
    case EBADF:
      return 6;  // invalid handle
    case EROFS:
      // An existing file that may only be read is "access denied"; making or
      // changing a file on a read-only medium is DOS's write-protected disk.
      return op == FileOp::kOpen ? 5 : 150;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      // A full disk stores fewer bytes than asked, also when the bytes are
      // only found not to fit at the close (a network file system writes
      // back then); DOS refuses a new file in a full directory as access
      // denied.
      return (op == FileOp::kWrite || op == FileOp::kClose) ? 101 : 5;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return 152;  // drive not ready
    case EIO:
    default:
      return 162;  // general failure
  }
}

}  // namespace phoneidx
