// How this host turns a DOS directory string into one of its own paths, for
// a sysop who wants to see why a file is not found.
#ifndef PHONEIDX_ROLES_HOST_PATHS_H
#define PHONEIDX_ROLES_HOST_PATHS_H

#include <stddef.h>

namespace phoneidx {

enum class PathState { kFile, kFolder, kOther, kMissing, kNotMapped };

struct HostPathView {
  char host[1024];  // the path this host opens, cut to fit
  size_t host_length;
  // The variable that maps the name's drive (used, or to set when
  // kNotMapped); empty where drives are the host's own.
  char variable[32];
  size_t variable_length;
  PathState state;
};

class HostPaths {
 public:
  virtual void Look(const char* dos_name, HostPathView* out) = 0;

 protected:
  ~HostPaths() {}
};

}  // namespace phoneidx

#endif
