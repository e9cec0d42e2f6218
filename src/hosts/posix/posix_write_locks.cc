/*
 * Asks the kernel about another process's lock on a file without taking one.
 */
#include "hosts/posix/posix_write_locks.h"

#include <fcntl.h>

namespace phoneidx {

bool PosixWriteLocks::BeingWritten(const char* name) {
  HostFile* file = nullptr;
  if (files_.Open(name, &file)) return false;
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file
  // F_GETLK overwrites the lock's type, with F_UNLCK when nothing stands in the way.
  const bool held = fcntl(file->fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  files_.Close(file);
  return held;
}

}  // namespace phoneidx
