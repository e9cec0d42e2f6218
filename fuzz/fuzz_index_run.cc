// The whole run over random CONFIG.PRO and USERS.BBS bytes in a temporary
// home directory: it ends with a known status, and a run that succeeds has
// written exactly the index of the records it read.
//
// Input: one flag byte, two bytes of CONFIG.PRO length, CONFIG.PRO, then
// USERS.BBS. With the flag's low bit set the user-file directory field is
// pointed at the home directory itself, so that most runs get to the loop.
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "hosts/common/line_log.h"
#include "hosts/posix/posix_environment.h"
#include "hosts/posix/posix_files.h"
#include "index_run/index_run.h"

namespace {

std::string MakeHome() {
  char pattern[] = "/tmp/phoneidx-fuzz-run-XXXXXX";
  return std::string(mkdtemp(pattern)) + "/";
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) abort();
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) abort();
  close(fd);
}

std::string ReadAll(const std::string& path) {
  std::string all;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return all;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(n));
  close(fd);
  return all;
}

uint32_t Key(const std::string& s) {
  uint32_t r = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    r ^= b;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
  }
  return r;
}

std::string ExpectedIndex(const uint8_t* users, size_t size) {
  std::string out("\x30\x00\x00\xFA", 4);
  auto put = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) out += static_cast<char>(v >> (8 * k));
  };
  for (size_t at = 0; at + 1016 <= size; at += 1016) {
    const uint8_t* r = users + at;
    std::string name(r + 1, r + 1 + r[0]), p1, p2;
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    for (size_t k = 0; k < r[387]; ++k)
      if (r[388 + k] >= '0' && r[388 + k] <= '9') p1 += static_cast<char>(r[388 + k]);
    for (size_t k = 0; k < r[403]; ++k)
      if (r[404 + k] >= '0' && r[404 + k] <= '9') p2 += static_cast<char>(r[404 + k]);
    put(Key(name));
    put(Key(p2));
    put(Key(p1));
  }
  return out;
}

}  // namespace

class NoReport : public phoneidx::FailureReport {
 public:
  void ReportLine(const char*, size_t) override {}
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = MakeHome();
  if (size < 3) return 0;
  const bool point_home = data[0] & 1;
  size_t config_size = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8;
  data += 3;
  size -= 3;
  if (config_size > size) config_size = size;
  std::string config(reinterpret_cast<const char*>(data), config_size);
  if (point_home) {
    if (config.size() < 300) config.resize(300, '\0');
    memcpy(&config[239], home.c_str(), home.size() + 1);
  }
  Write(home + "CONFIG.PRO", reinterpret_cast<const uint8_t*>(config.data()), config.size());
  Write(home + "USERS.BBS", data + config_size, size - config_size);
  unlink((home + "PHONE.IDX").c_str());

  // A raw directory field is relative to the current directory: run inside
  // the sandbox, and come back for libFuzzer's own relative paths.
  static const int here = open(".", O_RDONLY | O_DIRECTORY);
  if (chdir(home.c_str()) != 0) abort();
  phoneidx::PosixEnvironment environment(home);
  phoneidx::PosixFiles files(phoneidx::FileAccess::kReadWrite);
  phoneidx::LineLog console([](const char*, size_t) {}, [] { return false; });
  NoReport report;
  int status = phoneidx::RunIndex(phoneidx::Roles{environment, files, console, console, report});
  if (fchdir(here) != 0) abort();
  switch (status) {
    case 0:
      if (point_home && ReadAll(home + "PHONE.IDX") != ExpectedIndex(data + config_size, size - config_size))
        abort();
      break;
    case 2: case 3: case 4: case 5: case 100: case 162:
      break;
    default:
      abort();
  }
  return 0;
}
