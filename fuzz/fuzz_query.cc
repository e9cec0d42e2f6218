// phoneidx-query over random USERS.BBS and PHONE.IDX bytes in a temporary
// home directory: every command ends with 0, 1 or 2, and
// nothing it prints (answer or message) holds a byte that could drive a
// terminal: no C0 control but the line end, no DEL, no C1 control, and for
// every charset but raw only well-formed UTF-8.
//
// Input: a flag byte (command, charset, --csv, --last), two bytes of
// PHONE.IDX length, PHONE.IDX, then USERS.BBS. CONFIG.PRO points at the home
// directory. With flag bit 7 the index gets the signature, so that most runs
// get past it.
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/utf8_shown_text.h"
#include "hosts/posix/posix_environment.h"
#include "hosts/posix/posix_files.h"
#include "hosts/posix/posix_paths.h"
#include "hosts/posix/posix_write_locks.h"
#include "query/query_cli.h"
#include "text/code_page.h"

namespace {

std::string MakeHome() {
  char pattern[] = "/tmp/phoneidx-fuzz-query-XXXXXX";
  return std::string(mkdtemp(pattern)) + "/";
}

void Write(const std::string& path, const void* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) abort();
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) abort();
  close(fd);
}

void CheckShown(const std::string& text, bool raw) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    const uint8_t b = bytes[at];
    if ((b < 0x20 && b != '\n') || b == 0x7F) abort();
    if (raw) {
      if (b >= 0x80 && b <= 0x9F) abort();
      ++at;
      continue;
    }
    phoneidx::Decoded d = phoneidx::DecodeUtf8(bytes, text.size(), at);
    if (d.length == 0 || (d.code >= 0x80 && d.code <= 0x9F)) abort();
    at += d.length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = MakeHome();
  if (size < 3) return 0;
  const uint8_t flag = data[0];
  size_t index_size = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8;
  data += 3;
  size -= 3;
  if (index_size > size) index_size = size;
  std::string index(reinterpret_cast<const char*>(data), index_size);
  if ((flag & 0x80) && index.size() >= 4) memcpy(&index[0], "\x30\x00\x00\xFA", 4);
  std::string config(300, '\0');
  memcpy(&config[239], home.c_str(), home.size() + 1);
  Write(home + "CONFIG.PRO", config.data(), config.size());
  Write(home + "PHONE.IDX", index.data(), index.size());
  Write(home + "USERS.BBS", data + index_size, size - index_size);

  static const char* const kCommands[] = {"find", "name", "dups", "verify", "dump", "paths", "find", "name"};
  static const char* const kCharsets[] = {"cp437", "latin1", "utf-8", "raw"};
  const char* command = kCommands[flag & 7];
  const char* charset = kCharsets[(flag >> 3) & 3];
  std::vector<std::string> args = {"--charset", charset};
  if (flag & 0x20) args.push_back("--csv");
  if ((flag & 0x40) && (flag & 7) != 3 && (flag & 7) < 4) args.insert(args.end(), {"--last", "2"});
  args.push_back(command);
  // A name or number from the user file itself, so that some are found.
  if ((flag & 7) == 0 || (flag & 7) == 6) args.push_back("0123456789");
  if ((flag & 7) == 1 || (flag & 7) == 7) {
    const size_t users = size - index_size;
    const uint8_t* first = data + index_size;
    args.push_back(users >= 1016 && first[0] > 0 ? std::string(first + 1, first + 1 + first[0]) : "x");
  }
  args.push_back(home);
  phoneidx::PosixEnvironment environment{std::string()};
  phoneidx::PosixFiles files(phoneidx::FileAccess::kReadOnly);
  phoneidx::PosixPaths paths;
  phoneidx::Utf8ShownText shown;
  phoneidx::PosixWriteLocks locks(files);
  std::ostringstream out, err;
  phoneidx::StreamTextSink out_sink(out), err_sink(err);
  phoneidx::QueryRoles roles{environment, files, paths, shown, locks, out_sink, err_sink, "phoneidx-query"};
  std::vector<const char*> words;
  for (const std::string& a : args) words.push_back(a.c_str());
  const int status = phoneidx::RunQuery(words.data(), words.size(), nullptr, roles);
  if (status < 0 || status > 2) abort();
  const bool raw = (flag >> 3 & 3) == 3;
  CheckShown(out.str(), raw);
  // Messages show the charset's text too; usage text is ASCII.
  CheckShown(err.str(), raw);
  return 0;
}
