// phoneidx-query's command line and help, on whatever host the program's
// main provides. It only reads: CONFIG.PRO, USERS.BBS and PHONE.IDX are
// opened for reading and nothing is ever written or created.
#ifndef PHONEIDX_QUERY_QUERY_CLI_H
#define PHONEIDX_QUERY_QUERY_CLI_H

#include <stddef.h>

#include "roles/environment.h"
#include "roles/files.h"
#include "roles/host_paths.h"
#include "roles/shown_text.h"

namespace phoneidx {

struct QueryRoles {
  Environment& environment;  // its variables; HOME comes from the arguments
  Files& files;              // opened for reading only
  HostPaths& paths;
  ShownText& shown;
  WriteLocks& locks;
  TextSink& out;
  TextSink& err;
  const char* program;  // as the sysop runs it: "phoneidx-query", "PHONEQRY"
};

// `args`: the words after the program's name, in the host's own text;
// `home_args`: the same words as the host opens them, where that differs
// (null: the same). Returns the exit status.
int RunQuery(const char* const* args, size_t count, const char* const* home_args, QueryRoles& roles);

}  // namespace phoneidx

#endif
