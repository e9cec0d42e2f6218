// Files through CreateFile, with DOS error numbers.
#ifndef PHONEIDX_HOSTS_WIN32_WIN32_FILES_H
#define PHONEIDX_HOSTS_WIN32_WIN32_FILES_H

#include <windows.h>

#include <vector>

#include "roles/files.h"

namespace phoneidx {

struct HostFile {
  HANDLE handle;  // INVALID_HANDLE_VALUE: a free slot
};

class Win32Files : public Files {
 public:
  // Existing files are opened for reading either way. kReadWrite (the run):
  // one with the read-only attribute is refused as DOS's open for reading
  // and writing would refuse it, and PHONE.IDX can be created. kReadOnly:
  // for tools that only look; nothing can be created.
  enum Access { kReadWrite, kReadOnly };
  explicit Win32Files(Access access = kReadWrite);

  DosError Open(const char* name, HostFile** file) override;
  DosError Create(const char* name, HostFile* like, HostFile** file) override;
  DosError Seek(HostFile* file, uint32_t position) override;
  DosError Read(HostFile* file, void* buffer, size_t size, size_t* done) override;
  DosError Write(HostFile* file, const void* data, size_t size, size_t* done) override;
  uint64_t Size(HostFile* file) override;
  DosError Close(HostFile* file) override;

  // A file as Windows tells one apart: its volume and its index there.
  struct Identity {
    DWORD volume, index_high, index_low;
  };

 private:
  DosError OpenWith(const char* name, DWORD disposition, HostFile** file);
  DosError EmptyCreated(HANDLE h, bool existed, DWORD attributes);

  Access access_;
  // The run never holds more than two files open at once.
  HostFile slots_[4];
  // The files opened as existing ones (CONFIG.PRO, USERS.BBS).
  std::vector<Identity> inputs_;
};

}  // namespace phoneidx

#endif
