// The questions phoneidx-query answers. Each writes its answer to `out`,
// warnings and failures to the reader's standard error, and returns the exit
// status: 0, 1 (nothing found, stale, or being written), 2 (a file could not
// be read).
#ifndef PHONEIDX_QUERY_COMMANDS_H
#define PHONEIDX_QUERY_COMMANDS_H

#include <stddef.h>
#include <stdint.h>

#include "query/bbs_reader.h"
#include "query/writer.h"
#include "roles/environment.h"
#include "roles/files.h"
#include "roles/host_paths.h"

namespace phoneidx {

const int kQueryTrouble = 2;

struct Answer {
  Writer& out;
  bool csv;
  // find, name, dups: only records from this one on (--last).
  uint64_t first;
};

// Only the last `last` records both files hold (0: all of them).
uint64_t FirstOfLast(const BbsReader& bbs, uint64_t last);

// Whether PHONE.IDX is what phoneidx would write for USERS.BBS now: 0
// current, 1 stale (said on `to`, as a warning or as verify's answer), 2
// when a file could not be read. Reads up to the first difference.
int CompareIndex(BbsReader& bbs, Writer& to, bool as_warning);

// Users with a phone of these digits, found by key and confirmed by the
// digits themselves: 0 when any, 1 when none.
int FindNumber(BbsReader& bbs, const uint8_t* digits, size_t length, Answer& answer, Writer& err);
// Users of this name as stored (any case of a to z), found by NameKey and
// confirmed by the name; `name` null (a character the charset lacks) or
// longer than a field finds nobody, and `typed` is shown for it.
int FindName(BbsReader& bbs, const uint8_t* name, size_t length, const char* typed, Answer& answer, Writer& err);
// Every entry, one line each as it is read, with the user's fields when
// `with_users`.
int DumpIndex(BbsReader& bbs, bool with_users, Answer& answer);
// Where HOME came from and how each file's name is opened here: 0 when
// CONFIG.PRO and USERS.BBS are files and PHONE.IDX's folder is one, else 1.
int ShowPaths(Environment& environment, Files& files, HostPaths& paths, Charset charset, Writer& out);

}  // namespace phoneidx

#endif
