// DOS names as the POSIX host maps them (see dos_path.h), for phoneidx-query.
#ifndef PHONEIDX_HOSTS_POSIX_POSIX_PATHS_H
#define PHONEIDX_HOSTS_POSIX_POSIX_PATHS_H

#include "roles/host_paths.h"

namespace phoneidx {

class PosixPaths : public HostPaths {
 public:
  void Look(const char* dos_name, HostPathView* out) override;
};

}  // namespace phoneidx

#endif
