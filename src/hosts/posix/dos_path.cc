#include "hosts/posix/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace phoneidx {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t k = 0;
  for (; k < a.size() && b[k]; ++k)
    if (UpperAscii(a[k]) != UpperAscii(b[k])) return false;
  return k == a.size() && b[k] == '\0';
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

std::string DriveVariable(char letter) {
  return std::string("PHONEIDX_DRIVE_") + UpperAscii(letter);
}

std::string FindName(const std::string& dir, const std::string& name, Kind wanted) {
  struct stat st;
  if (name == "." || name == "..") return name;
  auto kind_of = [&](const std::string& entry) {
    // What a link leads to is what is opened.
    return stat(Join(dir, entry).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? Kind::kFolder : Kind::kFile;
  };
  if (lstat(Join(dir, name).c_str(), &st) == 0 && kind_of(name) == wanted) return name;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.empty() ? "." : dir.c_str()), closedir);
  if (!listing) return name;
  // A name of the kind wanted first (a folder Users.Bbs beside the file
  // users.bbs is not the user file), the exact name next, then byte order.
  std::string best;
  int best_rank = 4;
  while (struct dirent* entry = readdir(listing.get())) {
    if (!SameIgnoringCase(name, entry->d_name)) continue;
    const int rank = (kind_of(entry->d_name) == wanted ? 0 : 2) + (name == entry->d_name ? 0 : 1);
    if (rank < best_rank || (rank == best_rank && best > entry->d_name)) {
      best = entry->d_name;
      best_rank = rank;
    }
  }
  return best.empty() ? name : best;
}

bool DirectoryOfExists(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

HostPath MapDosPath(const std::string& dos_name, const EnvLookup& env) {
  std::string base;
  size_t at = 0;
  bool drive = false;
  if (dos_name.size() >= 2 && IsLetter(dos_name[0]) && dos_name[1] == ':') {
    drive = true;
    const char* root = env(DriveVariable(dos_name[0]).c_str());
    if (root == nullptr || *root == '\0') return HostPath{3, std::string()};
    base = root;  // "X:NAME" and "X:\NAME" both start at the drive's root
    at = 2;
  } else if (!dos_name.empty() && IsSeparator(dos_name[0])) {
    base = "/";
  }

  std::vector<std::string> names;
  while (at < dos_name.size()) {
    size_t end = at;
    while (end < dos_name.size() && !IsSeparator(dos_name[end])) ++end;
    std::string name = dos_name.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    // On a drive, as on a DOS drive, ".." goes up no further than its root:
    // the folder the drive variable names is all the drive there is.
    if (drive && name == ".") continue;
    if (drive && name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }

  // A name followed by a separator is a folder; the last one, without, is
  // the file to open.
  const bool ends_in_folder = !dos_name.empty() && IsSeparator(dos_name.back());
  std::string path = base;
  for (size_t k = 0; k < names.size(); ++k) {
    const Kind wanted = k + 1 < names.size() || ends_in_folder ? Kind::kFolder : Kind::kFile;
    path = Join(path, FindName(path, names[k], wanted));
  }
  if (path.empty()) path = ".";
  return HostPath{0, path};
}

}  // namespace phoneidx
