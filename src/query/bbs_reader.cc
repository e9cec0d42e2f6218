#include "query/bbs_reader.h"

#include "bbs_home/bbs_home.h"
#include "phone_index/index_reader.h"
#include "phone_index/key_checksum.h"
#include "text/file_name.h"

namespace phoneidx {
namespace {

const uint64_t kFarthestSeek = 0xFFFFFFFFu;  // the role's seek takes 32 bits

std::string FieldText(const Field& field) { return std::string(reinterpret_cast<const char*>(field.bytes), field.length); }

std::string Joined(const char* dir, size_t length, const char* file) {
  FileName name;
  JoinFileName(dir, length, file, &name);
  return std::string(name.text, name.length);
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

LoadError Error(const std::string& message) {
  LoadError error;
  error.failed = true;
  error.message = message;
  return error;
}

}  // namespace

std::string DigitsOf(const std::string& text) {
  std::string digits(text.size(), '\0');
  digits.resize(DigitsOnly(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                           reinterpret_cast<uint8_t*>(&digits[0])));
  return digits;
}

std::string UpperOf(const std::string& text) {
  std::string upper(text.size(), '\0');
  UpperCaseAscii(reinterpret_cast<const uint8_t*>(text.data()), text.size(), reinterpret_cast<uint8_t*>(&upper[0]));
  return upper;
}

uint32_t KeyOf(const std::string& bytes) {
  return KeyChecksum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

UserRow RowOf(uint64_t record, const UserRecord& bytes) {
  return UserRow{record, FieldText(Name(bytes)), FieldText(Phone1(bytes)), FieldText(Phone2(bytes))};
}

BbsReader::~BbsReader() {
  if (index_) files_.Close(index_);
  if (users_) files_.Close(users_);
}

LoadError BbsReader::Problem(const std::string& what, const std::string& name, DosError error) const {
  return Error("cannot " + what + " " + Show(name) + ": " + DosErrorText(error) + " (error " + std::to_string(error) +
               ")");
}

LoadError BbsReader::FindHome(Environment& environment) {
  BbsHome found;
  HomeFromEnvironment(environment, &found);
  if (found.too_long) return Error("the BBS home directory is longer than 255 characters");
  if (found.length == 0) return Error("no BBS home directory: give HOME, or set PROBOARD or PB");
  CloseHome(&found);
  home_.assign(found.text, found.length);
  return LoadError();
}

LoadError BbsReader::OpenIndex() {
  index_name_ = Joined(home_.data(), home_.size(), "PHONE.IDX");
  IndexReader reader;
  IndexDamage damage;
  DosError error = OpenIndexReader(files_, index_name_.c_str(), &reader, &damage);
  index_ = reader.file;
  if (error) return Problem(index_ ? "read" : "open", index_name_, error);
  if (damage == IndexDamage::kLength)
    return Error(Show(index_name_) + " is damaged: its length, " + std::to_string(reader.size) +
                 " bytes, is not 4 + 12 bytes for each user");
  if (damage == IndexDamage::kSignature)
    return Error(Show(index_name_) + " is damaged: it does not begin with the signature 30 00 00 FA");
  entries_ = reader.entries;
  next_entry_ = 0;
  return LoadError();
}

LoadError BbsReader::OpenUsers() {
  UserFileDir dir;
  Failure failure = ReadUserFileDir(files_, home_.data(), home_.size(), &dir);
  if (failure.error)
    return Problem(StepVerb(failure.step), Joined(home_.data(), home_.size(), "CONFIG.PRO"), failure.error);
  users_name_ = Joined(dir.text, dir.length, "USERS.BBS");
  UserFile file;
  failure = OpenUserFile(files_, dir, &file);
  if (failure.error) return Problem("open", users_name_, failure.error);
  users_ = file.file;
  // Counted here in 64 bits: bytes after the last whole record do not count.
  records_ = WholeRecords(files_.Size(users_));
  next_record_ = 0;
  return LoadError();
}

// Positions beyond what one seek reaches are read up to.
DosError BbsReader::MoveTo(HostFile* file, uint64_t position) {
  const uint64_t first = position < kFarthestSeek ? position : kFarthestSeek;
  DosError error = files_.Seek(file, static_cast<uint32_t>(first));
  uint8_t skipped[4096];
  for (uint64_t left = position - first; !error && left > 0;) {
    size_t want = left < sizeof skipped ? static_cast<size_t>(left) : sizeof skipped, got = 0;
    error = files_.Read(file, skipped, want, &got);
    if (!error && got < want) error = kShortRead;
    left -= got;
  }
  return error;
}

LoadError BbsReader::StartAt(uint64_t k) {
  if (index_ && next_entry_ != k) {
    if (DosError error = MoveTo(index_, 4 + k * kIndexEntrySize)) return Problem("read", index_name_, error);
    next_entry_ = k;
  }
  if (users_ && next_record_ != k) {
    if (DosError error = MoveTo(users_, k * kUserRecordSize)) return Problem("read", users_name_, error);
    next_record_ = k;
  }
  return LoadError();
}

LoadError BbsReader::NextEntry(IndexEntry* entry) {
  DosError error = ReadIndexEntry(files_, IndexReader{index_, 0, entries_}, entry);
  if (error) return Problem("read entry " + std::to_string(next_entry_ + 1) + " of", index_name_, error);
  ++next_entry_;
  return LoadError();
}

LoadError BbsReader::NextRecord(UserRecord* record) {
  Failure failure = ReadNextRecord(files_, UserFile{users_}, record);
  if (failure.error) return Problem("read record " + std::to_string(next_record_ + 1) + " of", users_name_, failure.error);
  ++next_record_;
  return LoadError();
}

LoadError BbsReader::RecordAt(uint64_t k, UserRecord* record) {
  if (next_record_ != k) {
    if (DosError error = MoveTo(users_, k * kUserRecordSize)) return Problem("read", users_name_, error);
    next_record_ = k;
  }
  return NextRecord(record);
}

}  // namespace phoneidx
