// The four questions phoneidx-query answers. Each writes its answer to `out`,
// warnings to `err`, and returns the exit status.
#ifndef PHONEIDX_QUERY_COMMANDS_H
#define PHONEIDX_QUERY_COMMANDS_H

#include <ostream>
#include <string>

#include "query/snapshot.h"

namespace phoneidx {

struct Output {
  std::ostream& out;
  std::ostream& err;
  bool csv;
};

// Whether PHONE.IDX is what phoneidx would write for USERS.BBS now; when not,
// the first difference in words.
struct Freshness {
  bool current;
  std::string difference;
};
Freshness CompareIndex(const Snapshot& snapshot);

// Users with a phone of these digits, found by key and confirmed by the
// digits themselves: 0 when any, 1 when none.
int FindNumber(const Snapshot& snapshot, const std::string& digits, Output& output);
// Groups of users sharing a phone number, largest first: always 0.
int ListDuplicates(const Snapshot& snapshot, Output& output);
// 0 current, 1 stale.
int VerifyIndex(const Snapshot& snapshot, Output& output);
// Every entry, with the user's fields when `with_users`.
int DumpIndex(const Snapshot& snapshot, bool with_users, Output& output);

}  // namespace phoneidx

#endif
