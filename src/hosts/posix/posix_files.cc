#include "hosts/posix/posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "hosts/posix/dos_path.h"
#include "hosts/posix/errno_table.h"

namespace phoneidx {

namespace {

DosError FromErrno(FileOp op, const std::string& path = std::string()) {
  int error = errno;
  bool dir_exists = error == ENOENT && op == FileOp::kOpen && DirectoryOfExists(path);
  return DosErrorFromErrno(error, op, dir_exists);
}

const char* GetEnv(const char* name) { return getenv(name); }

// Opens without waiting (a FIFO would otherwise block) and accepts ordinary
// files only: a FIFO, device or socket in place of a BBS file is refused as
// "access denied" rather than read or written as if it were one.
DosError OpenRegular(const std::string& path, int flags, FileOp op, int* fd, struct stat* st) {
  *fd = ::open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
  if (*fd < 0) return FromErrno(op, path);
  if (fstat(*fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(*fd);
    return kAccessDenied;
  }
  fcntl(*fd, F_SETFL, fcntl(*fd, F_GETFL) & ~O_NONBLOCK);
  return 0;
}

}  // namespace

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
  ::close(fd);
  return kTooManyOpenFiles;
}

DosError PosixFiles::Open(const char* name, HostFile** file) {
  HostPath path = MapDosPath(name, GetEnv);
  if (path.error) return NoteMissing(name, path.error);
  int flags = access_ == FileAccess::kReadOnly ? O_RDONLY : O_RDWR;
  int fd = -1;
  struct stat st;
  DosError error = OpenRegular(path.path, flags, FileOp::kOpen, &fd, &st);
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
  // is known to be an ordinary one and none of the BBS's own (a link to
  // USERS.BBS, or one swapped in just before the open, is caught here).
  int fd = -1;
  struct stat st;
  DosError error = OpenRegular(path.path, O_RDWR | O_CREAT, FileOp::kCreate, &fd, &st);
  if (error) return NoteMissing(name, error);
  if (IsOpenedInput(st)) {
    ::close(fd);
    return kAccessDenied;
  }
  if (ftruncate(fd, 0) != 0) {
    error = FromErrno(FileOp::kCreate);
    ::close(fd);
    return error;
  }
  return Take(fd, file);
}

DosError PosixFiles::Seek(HostFile* file, uint32_t position) {
  if (lseek(file->fd, static_cast<off_t>(position), SEEK_SET) < 0) return FromErrno(FileOp::kSeek);
  return 0;
}

DosError PosixFiles::Read(HostFile* file, void* buffer, size_t size, size_t* done) {
  *done = 0;
  char* at = static_cast<char*>(buffer);
  while (*done < size) {
    ssize_t n = ::read(file->fd, at + *done, size - *done);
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
    ssize_t n = ::write(file->fd, at + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FromErrno(FileOp::kWrite);
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

uint64_t PosixFiles::Size(HostFile* file) {
  struct stat st;
  if (fstat(file->fd, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

DosError PosixFiles::Close(HostFile* file) {
  const int fd = file->fd;
  file->fd = -1;
  // On Linux the descriptor is gone even when close is interrupted.
  if (::close(fd) != 0 && errno != EINTR) return FromErrno(FileOp::kClose);
  return 0;
}

}  // namespace phoneidx
