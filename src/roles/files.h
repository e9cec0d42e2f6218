// The file system as the run needs it: DOS directory strings joined with DOS
// file names, DOS error numbers for every failure.
#ifndef PHONEIDX_ROLES_FILES_H
#define PHONEIDX_ROLES_FILES_H

#include <stddef.h>
#include <stdint.h>

#include "roles/dos_error.h"

namespace phoneidx {

// An open file. Each host defines it; the core only passes it back.
struct HostFile;

class Files {
 public:
  // An existing file, for reading and writing.
  virtual DosError Open(const char* name, HostFile** file) = 0;
  // A new or emptied ordinary file, for reading and writing.
  virtual DosError Create(const char* name, HostFile** file) = 0;
  virtual DosError Seek(HostFile* file, uint32_t position) = 0;
  // All of it, or as much as the end of the file or a full disk lets move:
  // a short transfer is no error here, `*done` tells how much moved.
  virtual DosError Read(HostFile* file, void* buffer, size_t size, size_t* done) = 0;
  virtual DosError Write(HostFile* file, const void* data, size_t size, size_t* done) = 0;
  // The size now; reports no failure (an unknown size is 0).
  virtual uint64_t Size(HostFile* file) = 0;
  // The handle is gone afterwards, whatever the outcome.
  virtual DosError Close(HostFile* file) = 0;

 protected:
  ~Files() {}
};

}  // namespace phoneidx

#endif
