/*
 * Reads PHONE.IDX back in sequence: opening measures the file and takes the four signature bytes,
 * so later reads begin at the first entry. The reader keeps no position of its own, so a caller
 * counts its reads against entries. Damage is reported through its own output, apart from file
 * errors.
 */
#include "phone_index/index_reader.h"

#include "bbs_files/bbs_files.h"

namespace phoneidx {
namespace {

uint32_t Word(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

DosError OpenIndexReader(Files& files, const char* name, IndexReader* reader, IndexDamage* damage) {
  *damage = IndexDamage::kNone;
  // Null marks a reader with nothing to close, which CloseIndexReader relies on.
  reader->file = nullptr;
  reader->size = 0;
  reader->entries = 0;
  DosError error = files.Open(name, &reader->file);
  if (error) {
    reader->file = nullptr;
    return error;
  }
  reader->size = files.Size(reader->file);
  // Division only: a 16-bit target has the routine for it, not for the rest.
  const uint64_t entries = reader->size >= 4 ? (reader->size - 4) / kIndexEntrySize : 0;
  // A size of 30 gives 26 / 12 = 2 entries, and 4 + 24 is 28, not 30: damaged. A file under 4
  // bytes passes here and fails as a short signature below.
  if (reader->size >= 4 && 4 + entries * kIndexEntrySize != reader->size) {
    *damage = IndexDamage::kLength;
    return 0;
  }
  uint8_t signature[4];
  size_t got = 0;
  error = files.Read(reader->file, signature, sizeof signature, &got);
  if (error) return error;
  if (got < sizeof signature || Word(signature) != IndexSignature) {
    *damage = IndexDamage::kSignature;
    return 0;
  }
  reader->entries = entries;
  return 0;
}

DosError ReadIndexEntry(Files& files, const IndexReader& reader, IndexEntry* entry) {
  uint8_t bytes[kIndexEntrySize];
  size_t got = 0;
  DosError error = files.Read(reader.file, bytes, sizeof bytes, &got);
  if (error) return error;
  if (got < sizeof bytes) return kShortRead;
  *entry = IndexEntry{Word(bytes), Word(bytes + 4), Word(bytes + 8)};
  return 0;
}

DosError CloseIndexReader(Files& files, IndexReader* reader) {
  if (reader->file == nullptr) return 0;
  HostFile* file = reader->file;
  // Cleared before the close, so a second call does nothing even if this one fails.
  reader->file = nullptr;
  return files.Close(file);
}

uint64_t WholeRecords(uint64_t size) { return size / kUserRecordSize; }

}  // namespace phoneidx
