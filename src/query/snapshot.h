// What phoneidx-query looks at: the user records of USERS.BBS, with the keys
// phoneidx would write for them now, and the entries PHONE.IDX holds. Both
// are read through the same modules as the index run, and only read.
#ifndef PHONEIDX_QUERY_SNAPSHOT_H
#define PHONEIDX_QUERY_SNAPSHOT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "roles/environment.h"
#include "roles/files.h"
#include "phone_index/index_file.h"

namespace phoneidx {

struct UserRow {
  int32_t record;  // counted from 1
  std::string name, phone1, phone2;
  IndexEntry keys;  // as phoneidx derives them now
};

struct Snapshot {
  std::string home;  // the BBS home directory, ending in a backslash
  std::vector<UserRow> users;
  std::vector<IndexEntry> index;
};

// A failure to load, as a message for the sysop.
struct LoadError {
  bool failed = false;
  std::string message;
};

// The home directory as phoneidx finds it (argument, "PROBOARD", "PB"), but
// never asked for: an empty result is an error.
LoadError FindHome(Environment& environment, std::string* home);
LoadError LoadUsers(Files& files, Snapshot* snapshot);
// PHONE.IDX of the home directory; a bad signature or a length that is not
// 4 + 12 x N is damage.
LoadError LoadIndex(Files& files, Snapshot* snapshot);

// "file not found", "access denied", ... for a DOS error number.
std::string DosErrorText(DosError error);

std::string DigitsOf(const std::string& text);
uint32_t KeyOf(const std::string& bytes);

}  // namespace phoneidx

#endif
