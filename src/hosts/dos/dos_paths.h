// DOS names as DOS itself resolves them (TRUENAME), for phoneidx-query paths.
#ifndef PHONEIDX_HOSTS_DOS_DOS_PATHS_H
#define PHONEIDX_HOSTS_DOS_DOS_PATHS_H

#include "roles/host_paths.h"

namespace phoneidx {

class DosPaths : public HostPaths {
 public:
  void Look(const char* dos_name, HostPathView* out) override;
};

}  // namespace phoneidx

#endif
