// Windows names are the host's own: shown as Windows makes them whole.
#ifndef PHONEIDX_HOSTS_WIN32_WIN32_PATHS_H
#define PHONEIDX_HOSTS_WIN32_WIN32_PATHS_H

#include "roles/host_paths.h"

namespace phoneidx {

class Win32Paths : public HostPaths {
 public:
  void Look(const char* dos_name, HostPathView* out) override;
};

}  // namespace phoneidx

#endif
