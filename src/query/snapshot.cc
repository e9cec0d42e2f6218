/*
 * Loads USERS.BBS and PHONE.IDX whole into a Snapshot and turns failures into messages that name
 * the step, the file and the DOS error. Both loaders build their paths from the snapshot's home,
 * so that must be set first, as FindHome gives it; neither loader needs the other. LoadIndex
 * replaces the old entries only once the file has passed its checks, while LoadUsers clears the
 * old rows before it reads, so a failed read leaves the rows read so far.
 */
#include "query/snapshot.h"

#include <string.h>

#include "bbs_files/bbs_files.h"
#include "bbs_home/bbs_home.h"
#include "phone_index/key_checksum.h"
#include "text/file_name.h"

namespace phoneidx {
namespace {

// Copies by length, not up to a zero byte, so the text stays good when the next read reuses the
// record.
std::string FieldText(const Field& field) {
  return std::string(reinterpret_cast<const char*>(field.bytes), field.length);
}

LoadError Error(const std::string& message) {
  LoadError error;
  error.failed = true;
  error.message = message;
  return error;
}

// `what` must fit after "cannot": "open" with error 2 gives "cannot open NAME: file not found
// (error 2)". The number is kept because several errors share the text "general failure".
LoadError FileError(const std::string& what, const std::string& name, DosError error) {
  return Error("cannot " + what + " " + name + ": " + DosErrorText(error) + " (error " +
               std::to_string(error) + ")");
}

std::string Joined(const std::string& dir, const char* file) {
  FileName name;
  JoinFileName(dir.data(), dir.size(), file, &name);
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

}  // namespace

std::string DosErrorText(DosError error) {
  switch (error) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 6: return "invalid handle";
    case 100: return "the file ends early";
    case 150: return "write-protected";
    case 152: return "drive not ready";
    default: return "general failure";
  }
}

std::string DigitsOf(const std::string& text) {
  // The digits can be no more than the bytes, so the text's own size is room enough; the string is
  // then cut to the number found. "555-1234" takes 8 bytes and ends with 7.
  std::string digits(text.size(), '\0');
  digits.resize(DigitsOnly(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                           reinterpret_cast<uint8_t*>(&digits[0])));
  return digits;
}

uint32_t KeyOf(const std::string& bytes) {
  return KeyChecksum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

LoadError FindHome(Environment& environment, std::string* home) {
  BbsHome found;
  HomeFromEnvironment(environment, &found);
  // Tested before the length, so that a directory that is too long is not used in part. *home is
  // written only on success.
  if (found.too_long) return Error("the BBS home directory is longer than 255 characters");
  if (found.length == 0) return Error("no BBS home directory: give HOME, or set PROBOARD or PB");
  CloseHome(&found);
  *home = std::string(found.text, found.length);
  return LoadError();
}

LoadError LoadUsers(Files& files, Snapshot* snapshot) {
  UserFileDir dir;
  Failure failure = ReadUserFileDir(files, snapshot->home.data(), snapshot->home.size(), &dir);
  if (failure.error) return FileError(StepVerb(failure.step), Joined(snapshot->home, "CONFIG.PRO"), failure.error);
  const std::string users_name = Joined(std::string(dir.text, dir.length), "USERS.BBS");
  UserFile file;
  failure = OpenUserFile(files, dir, &file);
  if (failure.error) return FileError("open", users_name, failure.error);
  const int32_t count = RecordCount(files, file);
  snapshot->users.clear();
  snapshot->users.reserve(static_cast<size_t>(count));
  UserRecord record;
  for (int32_t k = 1; k <= count; ++k) {
    failure = ReadNextRecord(files, file, &record);
    if (failure.error) {
      // The result of this close is dropped, since the failed read is the error to report.
      CloseUserFile(files, file);
      return FileError("read record " + std::to_string(k) + " of", users_name, failure.error);
    }
    // `k` counts from 1, as UserRow's record number does, and the keys come from the same record
    // as the texts.
    snapshot->users.push_back(
        UserRow{k, FieldText(Name(record)), FieldText(Phone1(record)), FieldText(Phone2(record)), DeriveEntry(record)});
  }
  failure = CloseUserFile(files, file);
  if (failure.error) return FileError("close", users_name, failure.error);
  return LoadError();
}

LoadError LoadIndex(Files& files, Snapshot* snapshot) {
  const std::string name = Joined(snapshot->home, "PHONE.IDX");
  HostFile* index = nullptr;
  DosError error = files.Open(name.c_str(), &index);
  if (error) return FileError("open", name, error);
  // The length is checked before anything is read, so that no size of file
  // can make the tool take memory it does not need.
  const uint64_t size = files.Size(index);
  // Must come before the next test: the size is unsigned, so 3 - 4 would wrap to a huge number.
  // Exactly 4 bytes is a good index with no entries.
  if (size < 4) {
    files.Close(index);
    return Error(name + " is damaged: it does not begin with the signature 30 00 00 FA");
  }
  if ((size - 4) % 12 != 0) {
    files.Close(index);
    return Error(name + " is damaged: its length, " + std::to_string(size) +
                 " bytes, is not 4 + 12 bytes for each user");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t done = 0;
  error = files.Read(index, bytes.data(), bytes.size(), &done);
  // Closed before any result is looked at, so that no error path leaves the file open. A read
  // error is reported ahead of a short read, and that ahead of a failed close.
  DosError close_error = files.Close(index);
  if (error) return FileError("read", name, error);
  if (done != size) return FileError("read", name, kShortRead);
  if (close_error) return FileError("close", name, close_error);

  // Puts four bytes together lowest first, whatever the byte order of the host. The length test
  // keeps `at + 3` inside the buffer: 28 bytes hold entries at 4 and 16, and the last word starts
  // at 24.
  auto word = [&](size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  };
  if (word(0) != IndexSignature)
    return Error(name + " is damaged: it does not begin with the signature 30 00 00 FA");
  snapshot->index.clear();
  for (size_t at = 4; at < size; at += 12) snapshot->index.push_back(IndexEntry{word(at), word(at + 4), word(at + 8)});
  return LoadError();
}

}  // namespace phoneidx
