// A file of fixed-size elements read a block at a time: PHONE.IDX's entries
// after its signature, USERS.BBS's records. Going on from the block before
// needs no seek; anything else is sought to, and positions beyond what one
// seek reaches are read up to.
#ifndef PHONEIDX_QUERY_BLOCK_FILE_H
#define PHONEIDX_QUERY_BLOCK_FILE_H

#include <stddef.h>
#include <stdint.h>

#include "roles/files.h"

namespace phoneidx {

class BlockFile {
 public:
  // `buffer` holds `capacity` elements of `size` bytes; element 0 is at `start`.
  BlockFile(Files& files, uint8_t* buffer, size_t capacity, size_t size, uint32_t start)
      : files_(files), buffer_(buffer), capacity_(capacity), size_(size), start_(start) {}

  void Attach(HostFile* file, uint64_t count);
  HostFile* file() const { return file_; }
  // Element `k` (below the count), or null with the error (kShortRead for a
  // file that ended early).
  const uint8_t* At(uint64_t k, DosError* error);

 private:
  DosError MoveTo(uint64_t position);

  Files& files_;
  uint8_t* buffer_;
  size_t capacity_, size_;
  uint32_t start_;
  HostFile* file_ = nullptr;
  uint64_t count_ = 0;
  uint64_t first_ = 0, held_ = 0;  // the elements in the buffer
  uint64_t position_ = 0;          // of the file, in elements
};

}  // namespace phoneidx

#endif
