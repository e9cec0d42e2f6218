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
  // An existing file that the run only reads. A file that may only be read
  // is refused (5), as DOS's open for reading and writing would refuse it,
  // but hosts that can open it for reading alone do, so that the BBS's own
  // files never have a writer.
  virtual DosError Open(const char* name, HostFile** file) = 0;
  // A new or emptied ordinary file, for reading and writing, held against
  // every other writer until it is closed: a file that another run holds is
  // refused (5) before anything in it changes. Where the host has
  // permissions, the file is readable by nobody who cannot read `like`
  // (USERS.BBS, whose phone numbers its keys give away).
  virtual DosError Create(const char* name, HostFile* like, HostFile** file) = 0;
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
