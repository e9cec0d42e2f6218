// DOS directory strings on a POSIX file system. Both "\" and "/" separate
// names; "X:" is the folder named by PHONEIDX_DRIVE_X; a string without a
// drive is a host path as it stands. Every name is found whatever its case
// on disk: an exact match first, else a case-insensitive ASCII match.
#ifndef PHONEIDX_HOSTS_POSIX_DOS_PATH_H
#define PHONEIDX_HOSTS_POSIX_DOS_PATH_H

#include <functional>
#include <string>

#include "roles/dos_error.h"

namespace phoneidx {

// Looks up an environment variable; nullptr when unset.
using EnvLookup = std::function<const char*(const char* name)>;

struct HostPath {
  DosError error;    // 3 when the drive is not mapped
  std::string path;  // the host path to open or create
};

HostPath MapDosPath(const std::string& dos_name, const EnvLookup& env);

// The variable that maps a drive letter, "PHONEIDX_DRIVE_C" for c: or C:.
std::string DriveVariable(char letter);

enum class Kind { kFile, kFolder };

// The name in `dir` that matches `name`, ignoring the case of A to Z, of
// the kind wanted where there is one: `name` itself if it is there, else the
// first match in byte order; else `name` unchanged.
std::string FindName(const std::string& dir, const std::string& name, Kind wanted);

// True when the directory part of `path` exists as a directory.
bool DirectoryOfExists(const std::string& path);

}  // namespace phoneidx

#endif
