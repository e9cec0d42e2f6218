/*
 * Finds the BBS home directory, opens PHONE.IDX and USERS.BBS, and hands out their entries and
 * records by number, writing a line to the error writer when a step fails. FindHome must come
 * first, since both open steps build on the home directory it leaves. They attach their files to
 * two block readers, from which Entry and Record then fetch. The block buffers and the single
 * record copy are globals, so two readers in use at once would overwrite each other's data.
 */
#include "query/bbs_reader.h"

#include "phone_index/index_reader.h"
#include "phone_index/key_checksum.h"
#include "query/query_limits.h"

namespace phoneidx {
namespace {

// One reader a run: its buffers are the program's own, not the stack's.
uint8_t g_index_block[kIndexBlockEntries * kIndexEntrySize];
uint8_t g_user_block[kUserBlockRecords * kUserRecordSize];
UserRecord g_record;

// Builds the value low byte first, so the bytes 30 00 00 FA give 0xFA000030 whatever the host's
// byte order. Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24
// would not fit a signed int.
uint32_t Word(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

const char* StepVerb(Step step) {
  switch (step) {
    case Step::kConfigOpen:
    case Step::kUsersOpen:
      return "open";
    case Step::kConfigSeek:
      return "position in";
    case Step::kConfigClose:
    case Step::kUsersClose:
      return "close";
    default:
      return "read";
  }
}

}  // namespace

// The clamp keeps the result within the 255 bytes that callers provide: of 300 bytes of input, the
// last 45 are not looked at.
size_t DigitsOf(const uint8_t* bytes, size_t length, uint8_t* out) {
  return DigitsOnly(bytes, length > 255 ? 255 : length, out);
}

bool SameBytes(const uint8_t* a, size_t a_length, const uint8_t* b, size_t b_length) {
  if (a_length != b_length) return false;
  for (size_t k = 0; k < a_length; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

BbsReader::BbsReader(Files& files, Writer& err, Charset charset)
    : files_(files),
      err_(err),
      charset_(charset),
      home_(),
      index_name_(),
      users_name_(),
      index_(files, g_index_block, kIndexBlockEntries, kIndexEntrySize, 4),
      users_(files, g_user_block, kUserBlockRecords, kUserRecordSize, 0) {}

BbsReader::~BbsReader() {
  if (index_.file()) files_.Close(index_.file());
  if (users_.file()) files_.Close(users_.file());
}

// "phoneidx-query: cannot WHAT [NUMBER OF] NAME: TEXT (error N)"; false.
bool BbsReader::Tell(const char* what, uint64_t number, const char* of, const FileName& name, DosError error,
                     bool warning) {
  err_.Text(warning ? "phoneidx-query: warning: cannot " : "phoneidx-query: cannot ").Text(what).Put(' ');
  // 0 leaves the number out, which is why Entry and Record pass k + 1: element 0 is told as 1.
  if (number) err_.Decimal(number).Put(' ');
  err_.Text(of).Shown(name.text, charset_).Text(": ").Error(error).EndLine();
  return false;
}

bool BbsReader::FindHome(Environment& environment) {
  HomeFromEnvironment(environment, &home_);
  const char* problem = home_.too_long      ? "the BBS home directory is longer than 255 characters"
                        : home_.length == 0 ? "no BBS home directory: give HOME, or set PROBOARD or PB"
                                            : nullptr;
  if (problem) {
    err_.Text("phoneidx-query: ").Text(problem).EndLine();
    return false;
  }
  CloseHome(&home_);
  JoinFileName(home_.text, home_.length, "PHONE.IDX", &index_name_);
  return true;
}

bool BbsReader::OpenIndex() {
  IndexReader reader;
  IndexDamage damage;
  DosError error = OpenIndexReader(files_, index_name_.text, &reader, &damage);
  // Attached before the checks, with a count of 0, so that the destructor closes the file
  // whichever return is taken below. The real count follows once the file has passed.
  index_.Attach(reader.file, 0);
  if (error) return Tell(reader.file ? "read" : "open", 0, "", index_name_, error);
  if (damage != IndexDamage::kNone) {
    err_.Text("phoneidx-query: ").Shown(index_name_.text, charset_);
    if (damage == IndexDamage::kLength) {
      err_.Text(" is damaged: its length, ").Decimal(reader.size).Text(" bytes, is not 4 + 12 bytes for each user");
    } else {
      err_.Text(" is damaged: it does not begin with the signature 30 00 00 FA");
    }
    err_.EndLine();
    return false;
  }
  entries_ = reader.entries;
  index_.Attach(reader.file, entries_);
  return true;
}

bool BbsReader::OpenUsers(bool warning) {
  UserFileDir dir;
  Failure failure = ReadUserFileDir(files_, home_.text, home_.length, &dir);
  // A failure here is told against CONFIG.PRO, with the verb of the step that failed. users_ stays
  // unattached, so has_users() remains false.
  if (failure.error) {
    FileName config;
    JoinFileName(home_.text, home_.length, "CONFIG.PRO", &config);
    return Tell(StepVerb(failure.step), 0, "", config, failure.error, warning);
  }
  JoinFileName(dir.text, dir.length, "USERS.BBS", &users_name_);
  UserFile file;
  failure = OpenUserFile(files_, dir, &file);
  if (failure.error) return Tell("open", 0, "", users_name_, failure.error, warning);
  // Counted here in 64 bits: bytes after the last whole record do not count.
  records_ = WholeRecords(files_.Size(file.file));
  users_.Attach(file.file, records_);
  return true;
}

bool BbsReader::Entry(uint64_t k, IndexEntry* entry) {
  DosError error;
  const uint8_t* bytes = index_.At(k, &error);
  if (!bytes) return Tell("read entry", k + 1, "of ", index_name_, error);
  *entry = IndexEntry{Word(bytes), Word(bytes + 4), Word(bytes + 8)};
  return true;
}

const UserRecord* BbsReader::Record(uint64_t k) {
  DosError error;
  const uint8_t* bytes = users_.At(k, &error);
  if (!bytes) {
    Tell("read record", k + 1, "of ", users_name_, error);
    return nullptr;
  }
  // Copied out so that the record does not depend on the block buffer. The next call overwrites
  // the copy, so a caller that needs two records must save what it wants from the first.
  for (size_t b = 0; b < kUserRecordSize; ++b) g_record.bytes[b] = bytes[b];
  return &g_record;
}

}  // namespace phoneidx
