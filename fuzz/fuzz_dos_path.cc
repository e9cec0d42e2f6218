// DOS directory strings of any bytes: mapping them never crashes, gives the
// same answer twice, and a mapped drive stays below its folder's name.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "hosts/posix/dos_path.h"

namespace {

std::string MakeDrive() {
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
  char pattern[] = "/tmp/phoneidx-fuzz-path-XXXXXX";
  std::string root = mkdtemp(pattern);
  for (const char* dir : {"/BBS", "/BBS/MsgBase", "/bbs2", "/Other"}) mkdir((root + dir).c_str(), 0755);
  // Two names in /BBS differ only in case, so on a case-sensitive file system a lookup that
  // ignores case has two candidates.
  for (const char* file : {"/BBS/CONFIG.PRO", "/BBS/config.pro", "/BBS/MsgBase/Users.Bbs"}) {
    FILE* f = fopen((root + file).c_str(), "w");
    if (f) fclose(f);
  }
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept for the whole process, so later inputs map against the same
  // tree.
  static const std::string root = MakeDrive();
  const std::string name(reinterpret_cast<const char*>(data), size);
  phoneidx::EnvLookup env = [](const char* variable) -> const char* {
    const std::string v = variable;
    if (v == "PHONEIDX_DRIVE_C") return root.c_str();
    if (v == "PHONEIDX_DRIVE_D") return "relative/drive";
    return nullptr;
  };
  phoneidx::HostPath first = phoneidx::MapDosPath(name, env);
  phoneidx::HostPath second = phoneidx::MapDosPath(name, env);
  if (first.error != second.error || first.path != second.path) abort();
  // The size test comes first because data may hold fewer than two bytes. Drive D has a relative
  // folder and is only checked for equal answers.
  if (first.error == 0 && size >= 2 && (data[0] == 'c' || data[0] == 'C') && data[1] == ':' &&
      first.path.compare(0, root.size(), root) != 0)
    abort();
  return 0;
}
