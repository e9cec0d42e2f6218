// PHONE.IDX: the signature 30 00 00 FA, then per user record the keys of its
// name, its Phone2 and its Phone1, each a 32-bit little-endian value written
// by itself the moment it is derived.
#ifndef PHONEIDX_PHONE_INDEX_INDEX_FILE_H
#define PHONEIDX_PHONE_INDEX_INDEX_FILE_H

#include <stddef.h>
#include <stdint.h>

#include "bbs_files/bbs_files.h"
#include "failure/failure.h"
#include "roles/files.h"

namespace phoneidx {

const uint32_t IndexSignature = 0xFA000030u;

struct IndexEntry {
  uint32_t NameKey;
  uint32_t Phone2Key;
  uint32_t Phone1Key;
};

IndexEntry DeriveEntry(const UserRecord& record);

struct IndexFile {
  HostFile* file;
};

// Creates (or empties) `bbs_home` + "PHONE.IDX" and writes the signature.
Failure CreateIndex(Files& files, const char* bbs_home, size_t home_length, IndexFile* out);
Failure AddEntry(Files& files, const IndexFile& index, const UserRecord& record);
Failure CloseIndex(Files& files, const IndexFile& index);

}  // namespace phoneidx

#endif
