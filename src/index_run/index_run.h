// The whole run, from the banner to the exit status.
#ifndef PHONEIDX_INDEX_RUN_INDEX_RUN_H
#define PHONEIDX_INDEX_RUN_INDEX_RUN_H

#include "index_run/usage.h"
#include "roles/roles.h"

namespace phoneidx {

// Runs the index and returns the process's exit status: 0, an error number,
// or 255 after a keyboard break. A first argument that asks for the usage or
// the version (in the host's style) is answered instead, with 0.
int RunIndex(const Roles& roles, OptionStyle style = OptionStyle::kPosix);

}  // namespace phoneidx

#endif
