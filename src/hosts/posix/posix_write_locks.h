// Whether a run of phoneidx is writing a file: it holds a write lock on the
// whole of PHONE.IDX (fcntl F_SETLK) for as long as it runs.
#ifndef PHONEIDX_HOSTS_POSIX_POSIX_WRITE_LOCKS_H
#define PHONEIDX_HOSTS_POSIX_POSIX_WRITE_LOCKS_H

#include "hosts/posix/posix_files.h"
#include "roles/shown_text.h"

namespace phoneidx {

class PosixWriteLocks : public WriteLocks {
 public:
  explicit PosixWriteLocks(PosixFiles& files) : files_(files) {}
  // A read lock would conflict with another process's lock (F_GETLK).
  bool BeingWritten(const char* name) override;

 private:
  PosixFiles& files_;
};

}  // namespace phoneidx

#endif
