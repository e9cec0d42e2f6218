// The fixed room the query tool reads and groups in. PHONEQRY.COM shares one
// 64 KiB segment with its stack; elsewhere the blocks are larger, so that
// fewer calls and passes are made. Answers are the same whatever the room.
#ifndef PHONEIDX_QUERY_QUERY_LIMITS_H
#define PHONEIDX_QUERY_QUERY_LIMITS_H

#include <stddef.h>

namespace phoneidx {

#ifdef PHONEIDX_SMALL_TABLES
const size_t kIndexBlockEntries = 128;     // 1.5 KiB a read
const size_t kUserBlockRecords = 1;
const size_t kDupsSlots = 1024;            // phone keys of one pass, 8 KiB
const size_t kDupsGroups = 48;             // groups ordered at once
#else
const size_t kIndexBlockEntries = 5461;    // 64 KiB a read
const size_t kUserBlockRecords = 16;
const size_t kDupsSlots = size_t{1} << 20;  // 8 MiB
const size_t kDupsGroups = 16384;
#endif

}  // namespace phoneidx

#endif
