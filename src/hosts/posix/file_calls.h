// The system calls PosixFiles makes, gathered in one table, as SQLite's Unix
// layer does: the program uses the system's own, and a test replaces entries
// to make any call fail, in turn, with any error it can meet, or transfer
// fewer bytes. Nothing else in the host reaches the BBS's files.
#ifndef PHONEIDX_HOSTS_POSIX_FILE_CALLS_H
#define PHONEIDX_HOSTS_POSIX_FILE_CALLS_H

#include <sys/stat.h>
#include <sys/types.h>

namespace phoneidx {

struct PosixFileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*fstat)(int fd, struct stat* st);
  int (*get_flags)(int fd);              // fcntl F_GETFL
  int (*set_flags)(int fd, int flags);   // fcntl F_SETFL
  int (*ftruncate)(int fd, off_t length);
  int (*lock)(int fd);                   // fcntl F_SETLK: a write lock on the whole file, not waited for
  int (*fchmod)(int fd, mode_t mode);
  int (*access)(const char* path, int mode);  // faccessat with the effective ids
  off_t (*lseek)(int fd, off_t offset, int whence);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*close)(int fd);
};

// The system's own calls.
const PosixFileCalls& SystemFileCalls();
// The table in use: the system's own unless a test has put others in.
PosixFileCalls& FileCalls();

}  // namespace phoneidx

#endif
