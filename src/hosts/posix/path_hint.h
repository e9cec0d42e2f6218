// One line for the sysop after a file was not found (2) or its path was
// not (3): the name as the BBS stores it, where this host looked for it, and
// the variable that maps its drive. It goes to standard error, so that
// standard output keeps the "Runtime error" line alone.
#ifndef PHONEIDX_HOSTS_POSIX_PATH_HINT_H
#define PHONEIDX_HOSTS_POSIX_PATH_HINT_H

#include <string>

#include "bbs_home/bbs_home.h"
#include "hosts/posix/dos_path.h"

namespace phoneidx {

// The line, with its line end; control bytes are shown escaped.
std::string PathHint(const std::string& dos_name, const EnvLookup& env);

// The line after a HOME over 255 characters, from `source`, was refused (3).
std::string OverlongHomeHint(HomeSource source);

}  // namespace phoneidx

#endif
