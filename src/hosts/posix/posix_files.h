// Files on a POSIX file system, named by DOS directory strings (see
// dos_path.h), with DOS error numbers.
#ifndef PHONEIDX_HOSTS_POSIX_POSIX_FILES_H
#define PHONEIDX_HOSTS_POSIX_POSIX_FILES_H

#include <sys/stat.h>

#include <string>
#include <vector>

#include "roles/files.h"

namespace phoneidx {

struct HostFile {
  int fd;       // -1: a free slot
  mode_t mode;  // as it was opened
};

enum class FileAccess { kReadWrite, kReadOnly };

class PosixFiles : public Files {
 public:
  // Existing files are opened for reading either way. kReadWrite (the run):
  // one that may only be read is refused as DOS's open for reading and
  // writing would refuse it, and PHONE.IDX can be created. kReadOnly: for
  // tools that only look; nothing is refused for being read-only and
  // nothing can be created.
  explicit PosixFiles(FileAccess access);

  DosError Open(const char* name, HostFile** file) override;
  DosError Create(const char* name, HostFile* like, HostFile** file) override;
  DosError Seek(HostFile* file, uint32_t position) override;
  DosError Read(HostFile* file, void* buffer, size_t size, size_t* done) override;
  DosError Write(HostFile* file, const void* data, size_t size, size_t* done) override;
  uint64_t Size(HostFile* file) override;
  DosError Close(HostFile* file) override;

  // The DOS name of the last file that was not found (2) or whose path was
  // not (3); empty when none.
  const std::string& missing() const { return missing_; }

 private:
  DosError NoteMissing(const char* name, DosError error);
  // The files opened as existing ones (CONFIG.PRO, USERS.BBS): PHONE.IDX may
  // never be one of them, whatever links lead there.
  struct Identity {
    dev_t device;
    ino_t inode;
  };
  bool IsOpenedInput(const struct stat& st) const;
  DosError Take(int fd, mode_t mode, HostFile** file);

  FileAccess access_;
  // The run never holds more than two files open at once; a fixed set of
  // slots leaves nothing to free on the ways out that leave files open.
  HostFile slots_[4];
  std::vector<Identity> inputs_;
  std::string missing_;
};

}  // namespace phoneidx

#endif
