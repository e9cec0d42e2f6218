// PHONE.IDX read back, an entry at a time, for tools that answer from it.
// Its length is checked before anything is read, so that no size of file
// can make a reader take more than one entry's room.
#ifndef PHONEIDX_PHONE_INDEX_INDEX_READER_H
#define PHONEIDX_PHONE_INDEX_INDEX_READER_H

#include <stddef.h>
#include <stdint.h>

#include "phone_index/index_file.h"
#include "roles/files.h"

namespace phoneidx {

const uint64_t kIndexEntrySize = 12;

enum class IndexDamage { kNone, kLength, kSignature };

struct IndexReader {
  HostFile* file;
  uint64_t size;     // in bytes
  uint64_t entries;  // whole entries after the signature
};

// Opens `name` (a full file name) and checks it: a length that is not
// 4 + 12 x N, or a wrong signature, is damage. On a file error *damage is
// kNone and the error is returned; the file is left open (to be closed by
// CloseIndexReader) whenever it could be opened.
DosError OpenIndexReader(Files& files, const char* name, IndexReader* reader, IndexDamage* damage);
// The next entry; a file that ends early is kShortRead.
DosError ReadIndexEntry(Files& files, const IndexReader& reader, IndexEntry* entry);
DosError CloseIndexReader(Files& files, IndexReader* reader);

// Record counts of USERS.BBS and entry counts of PHONE.IDX are kept in 64
// bits on every host; this is the count of whole records in `size` bytes.
uint64_t WholeRecords(uint64_t size);

}  // namespace phoneidx

#endif
