// phoneidx-query for MS-DOS (PHONEQRY.COM): find, name, verify, dump, dups and
// paths on the same modules as the index run, with no heap and no C++
// library.
// PHONE.IDX and USERS.BBS are read an entry and a record at a time; names
// are shown as stored (the machine's own code page), control bytes as \xNN.
#ifndef PHONEIDX_QUERY_DOS_DOS_QUERY_H
#define PHONEIDX_QUERY_DOS_DOS_QUERY_H

#include <stddef.h>
#include <stdint.h>

#include "roles/environment.h"
#include "roles/files.h"
#include "roles/host_paths.h"

namespace phoneidx {

// Where text goes: standard output or standard error.
class TextSink {
 public:
  virtual void Write(const char* text, size_t length) = 0;

 protected:
  ~TextSink() {}
};

// dups holds each record's phone keys in a fixed table; a larger range is
// refused with exit 2 and a word about --last N.
const size_t kDosDupsRecords = 500;

// The exit status of a run that could not answer (usage, files, damage).
const int kDosQueryTrouble = 2;

// The whole program on a DOS command tail: the exit status.
int RunDosQuery(Files& files, Environment& environment, HostPaths& paths, TextSink& out, TextSink& err);

}  // namespace phoneidx

#endif
