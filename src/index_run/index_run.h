// The whole run, from the banner to the exit status.
#ifndef PHONEIDX_INDEX_RUN_INDEX_RUN_H
#define PHONEIDX_INDEX_RUN_INDEX_RUN_H

#include "roles/roles.h"

namespace phoneidx {

// Runs the index and returns the process's exit status: 0, an error number,
// or 255 after a keyboard break.
int RunIndex(const Roles& roles);

}  // namespace phoneidx

#endif
