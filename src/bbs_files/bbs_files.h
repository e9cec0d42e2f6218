// The two files of the ProBoard package that the index is made from:
// CONFIG.PRO (where the user file lies) and USERS.BBS (the user records).
// Both are opened with read and write access, as the package itself does,
// and never written.
#ifndef PHONEIDX_BBS_FILES_BBS_FILES_H
#define PHONEIDX_BBS_FILES_BBS_FILES_H

#include <stddef.h>
#include <stdint.h>

#include "failure/failure.h"
#include "roles/files.h"

namespace phoneidx {

const uint32_t kUserFileDirOffset = 239;
const size_t kUserFileDirRoom = 61;
const size_t kUserRecordSize = 1016;

// The directory of USERS.BBS as stored: up to the first NUL of its field,
// 0 to 61 characters, nothing changed.
struct UserFileDir {
  char text[kUserFileDirRoom + 1];
  size_t length;
};

// Opens `bbs_home` + "CONFIG.PRO", reads the user-file directory field and
// closes the file again.
Failure ReadUserFileDir(Files& files, const char* bbs_home, size_t home_length, UserFileDir* out);

// A view of one counted-string field inside a record.
struct Field {
  const uint8_t* bytes;
  size_t length;
};

struct alignas(64) UserRecord {
  uint8_t bytes[kUserRecordSize];
};

const size_t kNameOffset = 0;
const size_t kPhone1Offset = 387;
const size_t kPhone2Offset = 403;

inline Field CountedStringAt(const UserRecord& record, size_t offset) {
  // The length byte is taken as stored; at most 255 bytes follow, which stay
  // inside the record from every field offset used here.
  return Field{record.bytes + offset + 1, record.bytes[offset]};
}
inline Field Name(const UserRecord& record) { return CountedStringAt(record, kNameOffset); }
inline Field Phone1(const UserRecord& record) { return CountedStringAt(record, kPhone1Offset); }
inline Field Phone2(const UserRecord& record) { return CountedStringAt(record, kPhone2Offset); }

struct UserFile {
  HostFile* file;
};

// Opens `dir` + "USERS.BBS" exactly as the directory is stored.
Failure OpenUserFile(Files& files, const UserFileDir& dir, UserFile* out);
// The most records a run can count: the count is a 32-bit signed integer.
const uint64_t kMaxRecords = 0x7FFFFFFF;
// The number of whole records in the file right now, for the counter; a
// larger number shows as kMaxRecords.
int32_t RecordCount(Files& files, const UserFile& users);
// The record count that fixes the run's loop. More records than kMaxRecords
// fail (kInvalidData) rather than be counted short.
Failure CountRecords(Files& files, const UserFile& users, int32_t* total);
// The next record, anything short of a whole one a failure. Inline for the
// reason WriteKey is (see index_file.h).
inline Failure ReadNextRecord(Files& files, const UserFile& users, UserRecord* record) {
  size_t got = 0;
  const DosError error = files.Read(users.file, record->bytes, kUserRecordSize, &got);
  if (error) return Fail(error, Step::kUsersRead);
  if (got < kUserRecordSize) return Fail(kShortRead, Step::kUsersRead);
  return Ok();
}
Failure CloseUserFile(Files& files, const UserFile& users);

}  // namespace phoneidx

#endif
