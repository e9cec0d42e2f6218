/*
 * Creates PHONE.IDX with its signature in place and closes it again; the entries are added between
 * the two calls. A failure comes back with the step that met it.
 */
#include "phone_index/index_file.h"

#include "text/file_name.h"

namespace phoneidx {

Failure CreateIndex(Files& files, const char* bbs_home, size_t home_length, const UserFile& users, IndexFile* out) {
  FileName name;
  JoinFileName(bbs_home, home_length, "PHONE.IDX", &name);
  DosError error = files.Create(name.text, users.file, &out->file);
  if (error) return Fail(error, Step::kIndexCreate);
  // If this write fails, out->file is still open and remains the caller's to close.
  return WriteKey(files, *out, IndexSignature, Step::kIndexSignature);
}

Failure CloseIndex(Files& files, const IndexFile& index) {
  DosError error = files.Close(index.file);
  if (error) return Fail(error, Step::kIndexClose);
  return Ok();
}

}  // namespace phoneidx
