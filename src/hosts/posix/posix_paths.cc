/*
 * Answers, for one DOS name, which host path it maps to and what stands there, all in the caller's
 * view.
 */
#include "hosts/posix/posix_paths.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "hosts/posix/dos_path.h"

namespace phoneidx {
namespace {

// Cuts text to leave room for its ending zero: 10 characters into 8 bytes keep 7, and 7 is
// returned. The capacity must be at least 1, or the subtraction wraps.
size_t CopyInto(const std::string& text, char* out, size_t capacity) {
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  memcpy(out, text.data(), n);
  out[n] = '\0';
  return n;
}

bool HasDrive(const char* name) {
  return ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':';
}

}  // namespace

void PosixPaths::Look(const char* dos_name, HostPathView* out) {
  out->variable_length = HasDrive(dos_name) ? CopyInto(DriveVariable(dos_name[0]), out->variable, sizeof out->variable) : 0;
  out->variable[out->variable_length] = '\0';
  HostPath path = MapDosPath(dos_name, [](const char* name) -> const char* { return getenv(name); });
  out->host_length = CopyInto(path.path, out->host, sizeof out->host);
  if (path.error) {
    out->state = PathState::kNotMapped;
    return;
  }
  struct stat st;
  // Any failure of stat counts as missing, not just an absent name; a link is judged by its
  // target.
  if (stat(path.path.c_str(), &st) != 0) out->state = PathState::kMissing;
  else if (S_ISREG(st.st_mode)) out->state = PathState::kFile;
  else if (S_ISDIR(st.st_mode)) out->state = PathState::kFolder;
  else out->state = PathState::kOther;
}

}  // namespace phoneidx
