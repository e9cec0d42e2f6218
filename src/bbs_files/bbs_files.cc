/*
 * Finds and opens the user file, and tells how many records it holds. The directory read from
 * CONFIG.PRO goes to OpenUserFile, whose handle then serves counting, reading and closing. Each
 * file error is returned together with the step it happened in.
 */
#include "bbs_files/bbs_files.h"

#include "text/file_name.h"

namespace phoneidx {

Failure ReadUserFileDir(Files& files, const char* bbs_home, size_t home_length, UserFileDir* out) {
  FileName name;
  JoinFileName(bbs_home, home_length, "CONFIG.PRO", &name);

  HostFile* config = nullptr;
  DosError error = files.Open(name.text, &config);
  if (error) return Fail(error, Step::kConfigOpen);
  error = files.Seek(config, kUserFileDirOffset);
  if (error) return Fail(error, Step::kConfigSeek);
  uint8_t field[kUserFileDirRoom];
  size_t got = 0;
  error = files.Read(config, field, sizeof field, &got);
  if (error) return Fail(error, Step::kConfigRead);
  // The field ends at byte 300 (239 + 61), so a shorter CONFIG.PRO fails here even though the read
  // gave no error.
  if (got < sizeof field) return Fail(kShortRead, Step::kConfigRead);
  error = files.Close(config);
  if (error) return Fail(error, Step::kConfigClose);

  size_t length = 0;
  // A field without a NUL gives 61 characters; the terminator then takes the extra last byte of
  // text.
  while (length < kUserFileDirRoom && field[length] != 0) {
    out->text[length] = static_cast<char>(field[length]);
    ++length;
  }
  out->text[length] = '\0';
  out->length = length;
  return Ok();
}

Failure OpenUserFile(Files& files, const UserFileDir& dir, UserFile* out) {
  FileName name;
  JoinFileName(dir.text, dir.length, "USERS.BBS", &name);
  DosError error = files.Open(name.text, &out->file);
  if (error) return Fail(error, Step::kUsersOpen);
  return Ok();
}

namespace {

// Bytes after the last whole record do not count.
uint64_t WholeRecords(Files& files, const UserFile& users) { return files.Size(users.file) / kUserRecordSize; }

}  // namespace

int32_t RecordCount(Files& files, const UserFile& users) {
  const uint64_t records = WholeRecords(files, users);
  // Limited before the cast, since 0x80000000 records would not fit the signed result.
  return static_cast<int32_t>(records > kMaxRecords ? kMaxRecords : records);
}

Failure CountRecords(Files& files, const UserFile& users, int32_t* total) {
  // A file of 2500 bytes gives 2 records; the last 468 bytes are ignored.
  const uint64_t records = WholeRecords(files, users);
  *total = 0;
  if (records > kMaxRecords) return Fail(kInvalidData, Step::kUsersCount);
  *total = static_cast<int32_t>(records);
  return Ok();
}

Failure CloseUserFile(Files& files, const UserFile& users) {
  DosError error = files.Close(users.file);
  if (error) return Fail(error, Step::kUsersClose);
  return Ok();
}

}  // namespace phoneidx
