// dups: groups of users that share a phone number (the same digits),
// largest first, then by number, for any number of records in fixed room.
//
// PHONE.IDX is read in passes over ranges of phone key: each pass keeps the
// smallest (key, record) pairs from where the last one ended that fit a
// fixed table, and a key that two records share is a candidate. Its
// records' digits, read from USERS.BBS, make the groups, so that a key from
// other digits (a collision) never joins two numbers. A key with more
// records than the table holds is followed through PHONE.IDX by itself.
// The groups are ordered in a fixed table too; past it, the passes are made
// again for the groups after the last one shown. A group's members are
// found by one more pass for the groups shown together.
#ifndef PHONEIDX_QUERY_DUPS_H
#define PHONEIDX_QUERY_DUPS_H

#include "query/bbs_reader.h"
#include "query/commands.h"

namespace phoneidx {

// 0, or 2 when a file could not be read.
int ListDuplicates(BbsReader& bbs, Answer& answer, Writer& err);

}  // namespace phoneidx

#endif
