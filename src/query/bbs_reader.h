// What phoneidx-query reads: PHONE.IDX and USERS.BBS, one entry and one
// record at a time, so that no size of either file changes what the tool
// holds in memory. Both are read through the same modules as the index run,
// and only read.
#ifndef PHONEIDX_QUERY_BBS_READER_H
#define PHONEIDX_QUERY_BBS_READER_H

#include <stdint.h>

#include <string>

#include "bbs_files/bbs_files.h"
#include "failure/failure.h"
#include "display/charset.h"
#include "phone_index/index_file.h"
#include "roles/environment.h"
#include "roles/files.h"

namespace phoneidx {

// A failure, as a message for the sysop (names in it already shown safely).
struct LoadError {
  bool failed = false;
  std::string message;
};

struct UserRow {
  uint64_t record;  // counted from 1
  std::string name, phone1, phone2;  // the stored bytes
};
UserRow RowOf(uint64_t record, const UserRecord& bytes);

class BbsReader {
 public:
  BbsReader(Files& files, Charset charset) : files_(files), charset_(charset) {}
  ~BbsReader();
  BbsReader(const BbsReader&) = delete;
  BbsReader& operator=(const BbsReader&) = delete;

  // The home directory as phoneidx finds it (argument, "PROBOARD", "PB"), but
  // never asked for: an empty result is an error.
  LoadError FindHome(Environment& environment);
  // PHONE.IDX of the home directory: a length that is not 4 + 12 x N is
  // refused before anything is read, then the signature is checked.
  LoadError OpenIndex();
  // CONFIG.PRO for the user-file directory, then USERS.BBS.
  LoadError OpenUsers();

  const std::string& home() const { return home_; }
  uint64_t entries() const { return entries_; }
  uint64_t records() const { return records_; }
  // Entries that have their record: entry k belongs to record k.
  uint64_t common() const { return entries_ < records_ ? entries_ : records_; }

  // The next reads give entry and record `k` (from 0).
  LoadError StartAt(uint64_t k);
  LoadError NextEntry(IndexEntry* entry);
  LoadError NextRecord(UserRecord* record);
  // Record `k` (from 0) wherever the reading stands.
  LoadError RecordAt(uint64_t k, UserRecord* record);

  // A name from the files or the sysop, as it may be shown.
  std::string Show(const std::string& bytes) const { return Shown(bytes, charset_); }

 private:
  LoadError Problem(const std::string& what, const std::string& name, DosError error) const;
  DosError MoveTo(HostFile* file, uint64_t position);

  Files& files_;
  Charset charset_;
  std::string home_, index_name_, users_name_;
  HostFile* index_ = nullptr;
  HostFile* users_ = nullptr;
  uint64_t entries_ = 0, records_ = 0;
  uint64_t next_entry_ = 0, next_record_ = 0;
};

std::string DigitsOf(const std::string& text);
std::string UpperOf(const std::string& text);
uint32_t KeyOf(const std::string& bytes);

}  // namespace phoneidx

#endif
