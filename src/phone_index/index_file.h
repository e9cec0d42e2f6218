// PHONE.IDX: the signature 30 00 00 FA, then per user record the keys of its
// name, its Phone2 and its Phone1, each a 32-bit little-endian value written
// by itself the moment it is derived.
#ifndef PHONEIDX_PHONE_INDEX_INDEX_FILE_H
#define PHONEIDX_PHONE_INDEX_INDEX_FILE_H

#include <stddef.h>
#include <stdint.h>

#include "bbs_files/bbs_files.h"
#include "failure/failure.h"
#include "phone_index/key_checksum.h"
#include "phone_index/key_words.h"
#include "roles/files.h"

namespace phoneidx {

const uint32_t IndexSignature = 0xFA000030u;

struct IndexEntry {
  uint32_t NameKey;
  uint32_t Phone2Key;
  uint32_t Phone1Key;
};

struct IndexFile {
  HostFile* file;
};

// Creates (or empties) `bbs_home` + "PHONE.IDX", no more readable than
// `users`, and writes the signature.
Failure CreateIndex(Files& files, const char* bbs_home, size_t home_length, const UserFile& users, IndexFile* out);

// The record loop's writes. Inline, so that the loop itself makes the
// host's call: each frame between it and the system costs a mispredicted
// return after every system call.
const size_t kKeyBytes = 4;
inline Failure WriteKey(Files& files, const IndexFile& index, uint32_t key, Step step) {
  const uint8_t bytes[kKeyBytes] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                                    static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
  size_t put = 0;
  const DosError error = files.Write(index.file, bytes, kKeyBytes, &put);
  if (error) return Fail(error, step);
  if (put < kKeyBytes) return Fail(kShortWrite, step);
  return Ok();
}

// A record's keys: a 64-bit word at a time where the machine has such
// words; elsewhere (DOS among them), where 64-bit arithmetic is made of
// 32-bit steps, by the definition's own loop.
#if UINTPTR_MAX > 0xFFFFFFFFu
inline uint32_t KeyOfName(Field name) { return NameKeyByWords(name.bytes, name.length); }
inline uint32_t KeyOfPhone(Field phone) { return PhoneKeyByWords(phone.bytes, phone.length); }
#else
inline uint32_t KeyOfName(Field name) { return NameKey(name.bytes, name.length); }
inline uint32_t KeyOfPhone(Field phone) { return PhoneKey(phone.bytes, phone.length); }
#endif
// Whatever its length byte says, a field's bytes end early enough in the
// record that the slack the word keys read past them is still inside it.
static_assert(kPhone2Offset + 1 + 255 + kFieldSlack <= kUserRecordSize, "the keys' slack lies inside the record");

inline IndexEntry DeriveEntry(const UserRecord& record) {
  return IndexEntry{KeyOfName(Name(record)), KeyOfPhone(Phone2(record)), KeyOfPhone(Phone1(record))};
}

inline Failure AddEntry(Files& files, const IndexFile& index, const UserRecord& record) {
  // The three keys first, then their writes one after the other: deriving
  // cannot fail, so a run that stops part-way still leaves every key written
  // before, and the system's three writes run back to back, on what the one
  // before left in the caches.
  const IndexEntry entry = DeriveEntry(record);
  Failure failure = WriteKey(files, index, entry.NameKey, Step::kIndexNameKey);
  if (failure.error) return failure;
  failure = WriteKey(files, index, entry.Phone2Key, Step::kIndexPhone2Key);
  if (failure.error) return failure;
  return WriteKey(files, index, entry.Phone1Key, Step::kIndexPhone1Key);
}
Failure CloseIndex(Files& files, const IndexFile& index);

}  // namespace phoneidx

#endif
