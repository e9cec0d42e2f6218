#include "query/snapshot.h"

#include <string.h>

#include "bbs_files/bbs_files.h"
#include "index_run/index_run.h"
#include "phone_index/key_checksum.h"
#include "text/file_name.h"

namespace phoneidx {
namespace {

std::string FieldText(const Field& field) {
  return std::string(reinterpret_cast<const char*>(field.bytes), field.length);
}

LoadError Error(const std::string& message) {
  LoadError error;
  error.failed = true;
  error.message = message;
  return error;
}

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
  std::string digits(text.size(), '\0');
  digits.resize(DigitsOnly(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                           reinterpret_cast<uint8_t*>(&digits[0])));
  return digits;
}

uint32_t KeyOf(const std::string& bytes) {
  return KeyChecksum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

LoadError FindHome(Host& host, std::string* home) {
  BbsHome found;
  HomeFromEnvironment(host, &found);
  if (found.too_long) return Error("the BBS home directory is longer than 255 characters");
  if (found.length == 0) return Error("no BBS home directory: give HOME, or set PROBOARD or PB");
  CloseHome(&found);
  *home = std::string(found.text, found.length);
  return LoadError();
}

LoadError LoadUsers(Host& host, Snapshot* snapshot) {
  UserFileDir dir;
  Failure failure = ReadUserFileDir(host, snapshot->home.data(), snapshot->home.size(), &dir);
  if (failure.error) return FileError(StepVerb(failure.step), Joined(snapshot->home, "CONFIG.PRO"), failure.error);
  const std::string users_name = Joined(std::string(dir.text, dir.length), "USERS.BBS");
  UserFile file;
  failure = OpenUserFile(host, dir, &file);
  if (failure.error) return FileError("open", users_name, failure.error);
  const int32_t count = RecordCount(host, file);
  snapshot->users.clear();
  snapshot->users.reserve(static_cast<size_t>(count));
  UserRecord record;
  for (int32_t k = 1; k <= count; ++k) {
    failure = ReadNextRecord(host, file, &record);
    if (failure.error) {
      CloseUserFile(host, file);
      return FileError("read record " + std::to_string(k) + " of", users_name, failure.error);
    }
    snapshot->users.push_back(
        UserRow{k, FieldText(Name(record)), FieldText(Phone1(record)), FieldText(Phone2(record)), DeriveEntry(record)});
  }
  failure = CloseUserFile(host, file);
  if (failure.error) return FileError("close", users_name, failure.error);
  return LoadError();
}

LoadError LoadIndex(Host& host, Snapshot* snapshot) {
  const std::string name = Joined(snapshot->home, "PHONE.IDX");
  int handle = -1;
  DosError error = host.open_existing(name.c_str(), &handle);
  if (error) return FileError("open", name, error);
  const uint32_t size = host.file_size(handle);
  std::vector<uint8_t> bytes(size);
  size_t done = 0;
  error = size == 0 ? 0 : host.read(handle, bytes.data(), size, &done);
  DosError close_error = host.close(handle);
  if (error) return FileError("read", name, error);
  if (done != size) return FileError("read", name, 100);
  if (close_error) return FileError("close", name, close_error);

  auto word = [&](size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  };
  if (size < 4 || word(0) != IndexSignature)
    return Error(name + " is damaged: it does not begin with the signature 30 00 00 FA");
  if ((size - 4) % 12 != 0)
    return Error(name + " is damaged: its length, " + std::to_string(size) +
                 " bytes, is not 4 + 12 bytes for each user");
  snapshot->index.clear();
  for (size_t at = 4; at < size; at += 12) snapshot->index.push_back(IndexEntry{word(at), word(at + 4), word(at + 8)});
  return LoadError();
}

}  // namespace phoneidx
