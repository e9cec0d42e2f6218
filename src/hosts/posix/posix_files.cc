#include "hosts/posix/posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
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
int SystemLock(int fd) {
  struct flock whole;
  memset(&whole, 0, sizeof whole);
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from 0 to the end, however far it grows
  return ::fcntl(fd, F_SETLK, &whole);
}
int SystemFchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SystemAccess(const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); }
off_t SystemLseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int SystemClose(int fd) { return ::close(fd); }

// read and write are the C library's own, not wrapped: one frame fewer
// between the record loop and the system.
const PosixFileCalls kSystemCalls = {SystemOpen,   SystemFstat,  SystemGetFlags, SystemSetFlags,
                                     SystemFtruncate, SystemLock, SystemFchmod, SystemAccess,
                                     SystemLseek,  ::read,       ::write,        SystemClose};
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
// tells whether the open found no file there. `mode`: a new file's
// permission bits, before the umask.
DosError OpenRegular(const std::string& path, int flags, FileOp op, bool writing, int* fd, struct stat* st,
                     bool* missing = nullptr, mode_t mode = 0666) {
  const PosixFileCalls& calls = FileCalls();
  *fd = calls.open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, mode);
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

// The run asks DOS for reading and writing, so a file that may only be
// read is refused as DOS would refuse it; but it only reads, and opens for
// reading alone, so that nothing watching the BBS's files (a path unit, a
// backup tool) sees a writer close them. Whether this process may write is
// asked of the system (permissions, ACLs, a read-only mount); root may
// write anything, so a file with no write bit at all is refused for root too.
DosError WritableOrDenied(const std::string& path, const struct stat& st) {
  if (MarkedReadOnly(st)) return kAccessDenied;
  if (FileCalls().access(path.c_str(), W_OK) != 0) return FromErrno(FileOp::kOpen, path);
  return 0;
}

const mode_t kPermissionBits = 0777;

}  // namespace

const PosixFileCalls& SystemFileCalls() { return kSystemCalls; }
PosixFileCalls& FileCalls() { return g_calls; }

PosixFiles::PosixFiles(FileAccess access) : access_(access) {
  for (HostFile& slot : slots_) slot.fd = -1;
}

DosError PosixFiles::Take(int fd, mode_t mode, HostFile** file) {
  for (HostFile& slot : slots_) {
    if (slot.fd < 0) {
      slot.fd = fd;
      slot.mode = mode;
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
  int fd = -1;
  struct stat st;
  DosError error = OpenRegular(path.path, O_RDONLY, FileOp::kOpen, false, &fd, &st);
  if (!error && access_ == FileAccess::kReadWrite && (error = WritableOrDenied(path.path, st)) != 0) {
    FileCalls().close(fd);
  }
  if (error) return NoteMissing(name, error);
  inputs_.push_back(Identity{st.st_dev, st.st_ino});
  return Take(fd, st.st_mode, file);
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

DosError PosixFiles::Create(const char* name, HostFile* like, HostFile** file) {
  if (access_ == FileAccess::kReadOnly) return kAccessDenied;
  HostPath path = MapDosPath(name, GetEnv);
  if (path.error) return NoteMissing(name, path.error);
  // PHONE.IDX gives away the phone numbers of USERS.BBS (a number has so few
  // digits that trying them all finds it from its key), so it is readable
  // by nobody who cannot read USERS.BBS.
  const mode_t withheld = like ? kPermissionBits & ~like->mode : 0;
  // Not O_TRUNC: what is there is emptied only once the file actually opened
  // is known to be an ordinary one, not marked read-only, none of the BBS's
  // own (a link to USERS.BBS, or one swapped in just before the open, is
  // caught here) and held by no other run. An existing file is opened as
  // one, so that its mode is looked at; a new one may have no write bit
  // (umask) and is still ours.
  const PosixFileCalls& calls = FileCalls();
  int fd = -1;
  struct stat st;
  bool missing = false;
  DosError error = OpenRegular(path.path, O_RDWR, FileOp::kCreate, true, &fd, &st, &missing);
  if (missing)
    error = OpenRegular(path.path, O_RDWR | O_CREAT, FileOp::kCreate, false, &fd, &st, nullptr, 0666 & ~withheld);
  if (error) return NoteMissing(name, error);
  if (IsOpenedInput(st)) {
    error = kAccessDenied;
  } else if (calls.lock(fd) != 0 && errno != ENOLCK) {
    // Held by another run (EAGAIN, EACCES: 5); a file system that keeps no
    // locks at all (ENOLCK) cannot tell, and the run goes on unheld.
    error = FromErrno(FileOp::kCreate);
  } else if ((st.st_mode & withheld) != 0 && calls.fchmod(fd, st.st_mode & 07777 & ~withheld) != 0) {
    // An earlier one, wider: narrowed, or else not written.
    error = FromErrno(FileOp::kCreate);
  } else if (calls.ftruncate(fd, 0) != 0) {
    error = FromErrno(FileOp::kCreate);
  }
  if (error) {
    calls.close(fd);
    return error;
  }
  return Take(fd, st.st_mode, file);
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
