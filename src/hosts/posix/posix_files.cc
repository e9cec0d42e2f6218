#include "hosts/posix/posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "hosts/posix/dos_path.h"
#include "hosts/posix/errno_table.h"
#include "hosts/posix/file_calls.h"

namespace phoneidx {

namespace {

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SystemFstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int SystemGetFlags(int fd) { return ::fcntl(fd, F_GETFL); }
int SystemSetFlags(int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); }
int SystemFtruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
off_t SystemLseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int SystemClose(int fd) { return ::close(fd); }

// read and write are the C library's own, not wrapped: one frame fewer
// between the record loop and the system.
const PosixFileCalls kSystemCalls = {SystemOpen,  SystemFstat, SystemGetFlags, SystemSetFlags, SystemFtruncate,
                                     SystemLseek, ::read,      ::write,        SystemClose};
PosixFileCalls g_calls = kSystemCalls;

DosError FromErrno(FileOp op, const std::string& path = std::string()) {
  int error = errno;
  bool dir_exists = error == ENOENT && op == FileOp::kOpen && DirectoryOfExists(path);
  return DosErrorFromErrno(error, op, dir_exists);
}

const char* GetEnv(const char* name) { return getenv(name); }

// A file whose mode has no write bit for anyone was marked read-only by the
// sysop; root, who could write it all the same, is refused as DOS would.
bool MarkedReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Opens without waiting (a FIFO would otherwise block) and accepts ordinary
// files only: a FIFO, device or socket in place of a BBS file is refused as
// "access denied" rather than read or written as if it were one. `writing`:
// an existing file marked read-only is refused too. `missing`, when given,
// tells whether the open found no file there.
DosError OpenRegular(const std::string& path, int flags, FileOp op, bool writing, int* fd, struct stat* st,
                     bool* missing = nullptr) {
  const PosixFileCalls& calls = FileCalls();
  *fd = calls.open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
  if (missing) *missing = *fd < 0 && errno == ENOENT;
  if (*fd < 0) return FromErrno(op, path);
  DosError error = 0;
  int status_flags = -1;
  if (calls.fstat(*fd, st) != 0) {
    error = FromErrno(op);
  } else if (!S_ISREG(st->st_mode) || (writing && MarkedReadOnly(*st))) {
    error = kAccessDenied;
  } else if ((status_flags = calls.get_flags(*fd)) < 0 || calls.set_flags(*fd, status_flags & ~O_NONBLOCK) != 0) {
    error = FromErrno(op);
  }
  if (error) {
    calls.close(*fd);
    *fd = -1;
  }
  return error;
}

}  // namespace

const PosixFileCalls& SystemFileCalls() { return kSystemCalls; }
PosixFileCalls& FileCalls() { return g_calls; }

PosixFiles::PosixFiles(FileAccess access) : access_(access) {
  for (HostFile& slot : slots_) slot.fd = -1;
}

DosError PosixFiles::Take(int fd, HostFile** file) {
  for (HostFile& slot : slots_) {
    if (slot.fd < 0) {
      slot.fd = fd;
      *file = &slot;
      return 0;
    }
  }
  FileCalls().close(fd);
  return kTooManyOpenFiles;
}

DosError PosixFiles::Open(const char* name, HostFile** file) {
  HostPath path = MapDosPath(name, GetEnv);
  if (path.error) return NoteMissing(name, path.error);
  const bool writing = access_ == FileAccess::kReadWrite;
  int fd = -1;
  struct stat st;
  DosError error = OpenRegular(path.path, writing ? O_RDWR : O_RDONLY, FileOp::kOpen, writing, &fd, &st);
  if (error) return NoteMissing(name, error);
  inputs_.push_back(Identity{st.st_dev, st.st_ino});
  return Take(fd, file);
}

DosError PosixFiles::NoteMissing(const char* name, DosError error) {
  if (error == kFileNotFound || error == kPathNotFound) missing_ = name;
  return error;
}

bool PosixFiles::IsOpenedInput(const struct stat& st) const {
  for (const Identity& input : inputs_)
    if (input.device == st.st_dev && input.inode == st.st_ino) return true;
  return false;
}

DosError PosixFiles::Create(const char* name, HostFile** file) {
  if (access_ == FileAccess::kReadOnly) return kAccessDenied;
  HostPath path = MapDosPath(name, GetEnv);
  if (path.error) return NoteMissing(name, path.error);
  // Not O_TRUNC: what is there is emptied only once the file actually opened
  // is known to be an ordinary one, not marked read-only, and none of the
  // BBS's own (a link to USERS.BBS, or one swapped in just before the open,
  // is caught here). An existing file is opened as one, so that its mode is
  // looked at; a new one may have no write bit (umask) and is still ours.
  const PosixFileCalls& calls = FileCalls();
  int fd = -1;
  struct stat st;
  bool missing = false;
  DosError error = OpenRegular(path.path, O_RDWR, FileOp::kCreate, true, &fd, &st, &missing);
  if (missing)
    error = OpenRegular(path.path, O_RDWR | O_CREAT, FileOp::kCreate, false, &fd, &st);
  if (error) return NoteMissing(name, error);
  if (IsOpenedInput(st)) {
    calls.close(fd);
    return kAccessDenied;
  }
  if (calls.ftruncate(fd, 0) != 0) {
    error = FromErrno(FileOp::kCreate);
    calls.close(fd);
    return error;
  }
  return Take(fd, file);
}

DosError PosixFiles::Seek(HostFile* file, uint32_t position) {
  if (FileCalls().lseek(file->fd, static_cast<off_t>(position), SEEK_SET) < 0) return FromErrno(FileOp::kSeek);
  return 0;
}

DosError PosixFiles::Read(HostFile* file, void* buffer, size_t size, size_t* done) {
  *done = 0;
  char* at = static_cast<char*>(buffer);
  while (*done < size) {
    const ssize_t n = FileCalls().read(file->fd, at + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FromErrno(FileOp::kRead);
    if (n == 0) break;  // end of file: a short read
    *done += static_cast<size_t>(n);
  }
  return 0;
}

DosError PosixFiles::Write(HostFile* file, const void* data, size_t size, size_t* done) {
  *done = 0;
  const char* at = static_cast<const char*>(data);
  while (*done < size) {
    const ssize_t n = FileCalls().write(file->fd, at + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FromErrno(FileOp::kWrite);
    if (n == 0) break;  // nothing taken: a short write
    *done += static_cast<size_t>(n);
  }
  return 0;
}

uint64_t PosixFiles::Size(HostFile* file) {
  struct stat st;
  if (FileCalls().fstat(file->fd, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

DosError PosixFiles::Close(HostFile* file) {
  const int fd = file->fd;
  file->fd = -1;
  // On Linux the descriptor is gone even when close is interrupted.
  if (FileCalls().close(fd) != 0 && errno != EINTR) return FromErrno(FileOp::kClose);
  return 0;
}

}  // namespace phoneidx
