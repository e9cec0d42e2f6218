// The questions phoneidx-query answers. Each writes its answer to `out`,
// warnings and failures to `err`, and returns the exit status: 0, 1 (nothing
// found, or stale), 2 (a file could not be read).
#ifndef PHONEIDX_QUERY_COMMANDS_H
#define PHONEIDX_QUERY_COMMANDS_H

#include <stdint.h>

#include <ostream>
#include <string>

#include "display/charset.h"
#include "query/bbs_reader.h"
#include "roles/environment.h"
#include "roles/files.h"
#include "roles/host_paths.h"

namespace phoneidx {

struct Output {
  std::ostream& out;
  std::ostream& err;
  bool csv;
  Charset charset;
};

// Whether PHONE.IDX is what phoneidx would write for USERS.BBS now; when not,
// the first difference in words. Reads from entry 1 up to the first
// difference.
struct Freshness {
  bool current;
  std::string difference;
  LoadError error;
};
Freshness CompareIndex(BbsReader& bbs);

// `last`: only the last that many records the index and USERS.BBS share
// (0: all of them).
// Users with a phone of these digits, found by key and confirmed by the
// digits themselves: 0 when any, 1 when none.
int FindNumber(BbsReader& bbs, const std::string& digits, uint64_t last, Output& output);
// Users of this name (as stored, any case of a to z), found by NameKey and
// confirmed by the name: 0 when any, 1 when none.
int FindName(BbsReader& bbs, const std::string& name, uint64_t last, Output& output);
// Groups of users sharing a phone number, largest first: 0.
int ListDuplicates(BbsReader& bbs, uint64_t last, Output& output);
// 0 current, 1 stale.
int VerifyIndex(BbsReader& bbs, Output& output);
// Every entry, with the user's fields when `with_users`.
int DumpIndex(BbsReader& bbs, bool with_users, Output& output);
// Where HOME came from and how each file's name is opened here: 0 when
// CONFIG.PRO and USERS.BBS are files and PHONE.IDX's folder is one, else 1.
int ShowPaths(Environment& environment, Files& files, HostPaths& paths, Output& output);

// dups keeps, per record looked at, its two phone keys, and per member of a
// shared key its record number: about 40 bytes a record. More records than
// this at once are refused (exit 2); --last N narrows it.
const uint64_t kMostRecordsForDups = 2000000;

}  // namespace phoneidx

#endif
