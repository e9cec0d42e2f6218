#include "phone_index/index_file.h"

#include "phone_index/key_checksum.h"
#include "text/file_name.h"

namespace phoneidx {
namespace {

uint32_t NameKeyOf(const UserRecord& record) {
  Field name = Name(record);
  return NameKey(name.bytes, name.length);
}

uint32_t PhoneKeyOf(Field phone) { return PhoneKey(phone.bytes, phone.length); }

Failure WriteKey(Files& files, const IndexFile& index, uint32_t key, Step step) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                            static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
  size_t put = 0;
  DosError error = files.Write(index.file, bytes, sizeof bytes, &put);
  if (error) return Fail(error, step);
  if (put < sizeof bytes) return Fail(kShortWrite, step);
  return Ok();
}

}  // namespace

IndexEntry DeriveEntry(const UserRecord& record) {
  return IndexEntry{NameKeyOf(record), PhoneKeyOf(Phone2(record)), PhoneKeyOf(Phone1(record))};
}

Failure CreateIndex(Files& files, const char* bbs_home, size_t home_length, IndexFile* out) {
  FileName name;
  JoinFileName(bbs_home, home_length, "PHONE.IDX", &name);
  DosError error = files.Create(name.text, &out->file);
  if (error) return Fail(error, Step::kIndexCreate);
  return WriteKey(files, *out, IndexSignature, Step::kIndexSignature);
}

Failure AddEntry(Files& files, const IndexFile& index, const UserRecord& record) {
  // Each key is derived and written before the next is derived, so that a run
  // that stops part-way leaves every key it got to.
  Failure failure = WriteKey(files, index, NameKeyOf(record), Step::kIndexNameKey);
  if (failure.error) return failure;
  failure = WriteKey(files, index, PhoneKeyOf(Phone2(record)), Step::kIndexPhone2Key);
  if (failure.error) return failure;
  return WriteKey(files, index, PhoneKeyOf(Phone1(record)), Step::kIndexPhone1Key);
}

Failure CloseIndex(Files& files, const IndexFile& index) {
  DosError error = files.Close(index.file);
  if (error) return Fail(error, Step::kIndexClose);
  return Ok();
}

}  // namespace phoneidx
