// phoneidx-query's command line, on whatever host the program's main
// provides. It only reads: CONFIG.PRO, USERS.BBS and PHONE.IDX are opened
// for reading and nothing is ever written or created.
#ifndef PHONEIDX_QUERY_QUERY_CLI_H
#define PHONEIDX_QUERY_QUERY_CLI_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "roles/environment.h"
#include "roles/files.h"
#include "roles/host_paths.h"

namespace phoneidx {

struct QueryHost {
  Environment& environment;  // its variables; HOME comes from the arguments
  Files& files;              // opened for reading only
  HostPaths& paths;
  std::ostream& out;
  std::ostream& err;
  // Told once whether the answer is CSV, before anything is written.
  std::function<void(bool csv)> answer_is_csv;
  // The same arguments in UTF-8, where the host's own are in another code
  // page (a NAME is matched by what the sysop typed); empty: they are UTF-8.
  std::vector<std::string> utf8_args;
};

// `args` without the program's name; returns the exit status.
int RunQuery(const std::vector<std::string>& args, QueryHost& host);

}  // namespace phoneidx

#endif
