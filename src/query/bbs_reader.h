// What the query tool reads: PHONE.IDX and USERS.BBS, each a block at a
// time into fixed buffers, so that no size of either file changes what the
// tool holds. Both are read through the same modules as the index run, and
// only read. Every failure is told on standard error as it happens.
#ifndef PHONEIDX_QUERY_BBS_READER_H
#define PHONEIDX_QUERY_BBS_READER_H

#include <stddef.h>
#include <stdint.h>

#include "bbs_files/bbs_files.h"
#include "bbs_home/bbs_home.h"
#include "phone_index/index_file.h"
#include "query/block_file.h"
#include "query/writer.h"
#include "roles/environment.h"
#include "roles/files.h"
#include "text/file_name.h"

namespace phoneidx {

class BbsReader {
 public:
  BbsReader(Files& files, Writer& err, Charset charset);
  ~BbsReader();
  BbsReader(const BbsReader&) = delete;
  BbsReader& operator=(const BbsReader&) = delete;

  // The home directory as phoneidx finds it (argument, "PROBOARD", "PB"),
  // but never asked for: none is an error.
  bool FindHome(Environment& environment);
  // PHONE.IDX of the home directory: a length that is not 4 + 12 x N is
  // refused before anything is read, then the signature is checked.
  bool OpenIndex();
  // CONFIG.PRO for the user-file directory, then USERS.BBS; `warning`: a
  // failure is told as a warning.
  bool OpenUsers(bool warning);

  const FileName& index_name() const { return index_name_; }
  bool has_users() const { return users_.file() != nullptr; }
  uint64_t entries() const { return entries_; }
  uint64_t records() const { return records_; }
  // Entries that have their record: entry k belongs to record k.
  uint64_t common() const { return entries_ < records_ ? entries_ : records_; }
  Charset charset() const { return charset_; }

  // Entry and record `k` (from 0); false or null once told why not.
  bool Entry(uint64_t k, IndexEntry* entry);
  const UserRecord* Record(uint64_t k);

 private:
  bool Tell(const char* what, uint64_t number, const char* of, const FileName& name, DosError error,
            bool warning = false);

  Files& files_;
  Writer& err_;
  Charset charset_;
  BbsHome home_;
  FileName index_name_, users_name_;
  BlockFile index_, users_;
  uint64_t entries_ = 0, records_ = 0;
};

// The digits of a field, or of typed text, into `out` (room for 255).
size_t DigitsOf(const uint8_t* bytes, size_t length, uint8_t* out);
inline size_t DigitsOf(const Field& field, uint8_t* out) { return DigitsOf(field.bytes, field.length, out); }
bool SameBytes(const uint8_t* a, size_t a_length, const uint8_t* b, size_t b_length);

}  // namespace phoneidx

#endif
