#include "query/dups.h"

#include "phone_index/key_checksum.h"
#include "query/heap.h"
#include "query/query_limits.h"
#include "query/table.h"

namespace phoneidx {
namespace {

const uint32_t kNoDigits = 0xFFFFFFFFu;  // the key of a phone without digits
const size_t kPrefix = 16;

// A record under one of its phone keys (or, when members are gathered, under
// the place of its group in the batch).
struct Slot {
  uint32_t key;
  uint32_t record;  // from 0
};

// A group: its size, its key, and where its digits are (a member's phone),
// with their first bytes at hand for ordering.
struct Group {
  uint32_t size;
  uint32_t key;
  uint32_t record;
  uint8_t which;  // 0 Phone1, 1 Phone2
  uint8_t length;
  uint8_t prefix[kPrefix];
};

struct Digits {
  uint8_t bytes[255];
  size_t length;
  uint8_t which;  // the phone they are of: 0 Phone1, 1 Phone2
};

Slot g_slots[kDupsSlots];
Group g_best[kDupsGroups];
Slot g_batch[kDupsGroups];  // the keys of the groups shown together, and their places
Digits g_phone[2], g_prev, g_least, g_left, g_right;

bool SlotBefore(const Slot& a, const Slot& b) { return a.key != b.key ? a.key < b.key : a.record < b.record; }

int CompareBytes(const uint8_t* a, size_t a_length, const uint8_t* b, size_t b_length) {
  const size_t n = a_length < b_length ? a_length : b_length;
  for (size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
  return a_length == b_length ? 0 : a_length < b_length ? -1 : 1;
}

class Dups {
 public:
  Dups(BbsReader& bbs, Answer& answer, Table& table) : bbs_(bbs), answer_(answer), table_(table) {}

  bool Run();

 private:
  // The digits of phone `which` of record `k`, or false once told.
  bool PhoneDigits(uint64_t k, int which, Digits* out);
  bool GroupDigits(const Group& group, Digits* out) { return PhoneDigits(group.record, group.which, out); }
  // The record's phones whose digits have `key`, into g_phone; how many
  // (two only for different digits).
  size_t Memberships(const UserRecord& record, uint32_t key);
  int CompareGroups(const Group& a, const Group& b);
  bool Before(const Group& a, const Group& b) {
    if (a.size != b.size) return a.size > b.size;
    return CompareGroups(a, b) < 0;
  }

  bool Scan();
  bool Collect(uint64_t low, size_t* count, bool* overflow);
  bool GroupsOfKey(uint32_t key, const Slot* slots, size_t count);
  void Offer(const Group& group);
  bool SameAsGroup(const Digits& digits, const Group& group);
  bool PrintBatch(size_t from, size_t to);
  bool PrintAlone(const Group& group);
  bool Row(const Digits& number, uint64_t k);

  BbsReader& bbs_;
  Answer& answer_;
  Table& table_;
  bool failed_ = false;  // a read told of inside a comparison
  size_t best_ = 0;
  bool has_cursor_ = false;
  Group cursor_;
};

bool Dups::PhoneDigits(uint64_t k, int which, Digits* out) {
  const UserRecord* record = bbs_.Record(k);
  if (!record) return !(failed_ = true);
  out->length = DigitsOf(which ? Phone2(*record) : Phone1(*record), out->bytes);
  out->which = static_cast<uint8_t>(which);
  return true;
}

size_t Dups::Memberships(const UserRecord& record, uint32_t key) {
  size_t n = 0;
  for (int which = 0; which < 2; ++which) {
    Digits& d = g_phone[n];
    d.length = DigitsOf(which ? Phone2(record) : Phone1(record), d.bytes);
    d.which = static_cast<uint8_t>(which);
    if (d.length == 0 || KeyChecksum(d.bytes, d.length) != key) continue;
    if (n == 1 && CompareBytes(g_phone[0].bytes, g_phone[0].length, d.bytes, d.length) == 0) continue;
    ++n;
  }
  return n;
}

int Dups::CompareGroups(const Group& a, const Group& b) {
  const size_t n = a.length < b.length ? a.length : b.length;
  const size_t held = n < kPrefix ? n : kPrefix;
  const int by_prefix = CompareBytes(a.prefix, held, b.prefix, held);
  if (by_prefix != 0) return by_prefix;
  if (n <= kPrefix) return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
  if (!GroupDigits(a, &g_left) || !GroupDigits(b, &g_right)) return 0;
  return CompareBytes(g_left.bytes, g_left.length, g_right.bytes, g_right.length);
}

// The phone keys of an entry that can make a group: one record with the
// same number twice is one member, and a phone without digits none.
size_t PhoneKeys(const IndexEntry& entry, uint32_t* keys) {
  size_t n = 0;
  if (entry.Phone1Key != kNoDigits) keys[n++] = entry.Phone1Key;
  if (entry.Phone2Key != kNoDigits && entry.Phone2Key != entry.Phone1Key) keys[n++] = entry.Phone2Key;
  return n;
}

// The smallest pairs with a key from `low` on that fit the table, sorted;
// `overflow` when some were left out.
bool Dups::Collect(uint64_t low, size_t* count, bool* overflow) {
  size_t n = 0;
  *overflow = false;
  for (uint64_t k = answer_.first; k < bbs_.common(); ++k) {
    IndexEntry entry;
    if (!bbs_.Entry(k, &entry)) return false;
    uint32_t keys[2];
    for (size_t w = 0, n_keys = PhoneKeys(entry, keys); w < n_keys; ++w) {
      if (keys[w] < low) continue;
      const Slot slot{keys[w], static_cast<uint32_t>(k)};
      if (n < kDupsSlots) {
        PushHeap(g_slots, n++, slot, SlotBefore);
      } else if (SlotBefore(slot, g_slots[0])) {
        *overflow = true;
        g_slots[0] = slot;
        SiftDown(g_slots, n, 0, SlotBefore);
      } else {
        *overflow = true;
      }
    }
  }
  SortHeap(g_slots, n, SlotBefore);
  *count = n;
  return true;
}

// Offered in any order; the table keeps the first kDupsGroups after the
// cursor, as a heap whose top is the latest of them.
void Dups::Offer(const Group& group) {
  auto before = [this](const Group& a, const Group& b) { return Before(a, b); };
  if (has_cursor_ && !Before(cursor_, group)) return;
  if (best_ < kDupsGroups) {
    PushHeap(g_best, best_++, group, before);
  } else if (Before(group, g_best[0])) {
    g_best[0] = group;
    SiftDown(g_best, best_, 0, before);
  }
}

// The groups under one key: the records' digits in turn from the least, a
// pass over the records for each number (one, but for a collision). With
// `slots` null, the key's records are found in PHONE.IDX.
bool Dups::GroupsOfKey(uint32_t key, const Slot* slots, size_t count) {
  bool has_prev = false;
  for (;;) {
    bool has_least = false, others = false;
    Group group = {};
    uint64_t k = slots ? 0 : answer_.first;
    for (size_t at = 0;; ++at) {
      uint64_t record_at;
      if (slots) {
        if (at == count) break;
        record_at = slots[at].record;
      } else {
        if (k >= bbs_.common()) break;
        IndexEntry entry;
        if (!bbs_.Entry(k, &entry)) return false;
        record_at = k++;
        if (entry.Phone1Key != key && entry.Phone2Key != key) continue;
      }
      const UserRecord* record = bbs_.Record(record_at);
      if (!record) return false;
      const size_t n = Memberships(*record, key);
      for (size_t m = 0; m < n; ++m) {
        const Digits& d = g_phone[m];
        if (has_prev && CompareBytes(d.bytes, d.length, g_prev.bytes, g_prev.length) <= 0) continue;
        const int order = has_least ? CompareBytes(d.bytes, d.length, g_least.bytes, g_least.length) : -1;
        if (order == 0) {
          ++group.size;
          continue;
        }
        if (order > 0) {
          others = true;
          continue;
        }
        others = others || has_least;
        has_least = true;
        g_least = d;
        group.size = 1;
        group.record = static_cast<uint32_t>(record_at);
        group.which = d.which;
      }
    }
    if (!has_least) return true;
    if (group.size >= 2) {
      group.key = key;
      group.length = static_cast<uint8_t>(g_least.length);
      for (size_t b = 0; b < kPrefix && b < g_least.length; ++b) group.prefix[b] = g_least.bytes[b];
      Offer(group);
      if (failed_) return false;
    }
    if (!others) return true;
    g_prev = g_least;
    has_prev = true;
  }
}

// Every range of keys once, offering each group found.
bool Dups::Scan() {
  uint64_t low = 0;
  while (low <= 0xFFFFFFFFu) {
    size_t count;
    bool overflow;
    if (!Collect(low, &count, &overflow)) return false;
    if (count == 0) return true;
    uint64_t next = uint64_t{0xFFFFFFFFu} + 1;
    size_t end = count;
    if (overflow) {
      // The last key may have more pairs than were kept: it starts the next
      // range, or, alone in the table, is followed by itself.
      const uint32_t last = g_slots[count - 1].key;
      if (g_slots[0].key == last) {
        if (!GroupsOfKey(last, nullptr, 0)) return false;
        low = uint64_t{last} + 1;
        continue;
      }
      while (g_slots[end - 1].key == last) --end;
      next = last;
    }
    for (size_t at = 0; at < end;) {
      size_t run = at + 1;
      while (run < end && g_slots[run].key == g_slots[at].key) ++run;
      if (run - at >= 2 && !GroupsOfKey(g_slots[at].key, g_slots + at, run - at)) return false;
      at = run;
    }
    low = next;
  }
  return true;
}

bool Dups::Row(const Digits& number, uint64_t k) {
  const UserRecord* record = bbs_.Record(k);
  if (!record) return false;
  const Cell cells[5] = {Cell{Cell::kText, 0, number.bytes, number.length}, NumberCell(k + 1),
                         BytesCell(Name(*record).bytes, Name(*record).length),
                         BytesCell(Phone1(*record).bytes, Phone1(*record).length),
                         BytesCell(Phone2(*record).bytes, Phone2(*record).length)};
  table_.Row(cells);
  return true;
}

// A group larger than the table, its members in one pass of their own.
bool Dups::PrintAlone(const Group& group) {
  static Digits number;
  if (!GroupDigits(group, &number)) return false;
  table_.Break();
  for (uint64_t k = answer_.first; k < bbs_.common(); ++k) {
    IndexEntry entry;
    if (!bbs_.Entry(k, &entry)) return false;
    if (entry.Phone1Key != group.key && entry.Phone2Key != group.key) continue;
    const UserRecord* record = bbs_.Record(k);
    if (!record) return false;
    const size_t n = Memberships(*record, group.key);
    bool member = false;
    for (size_t m = 0; m < n; ++m)
      member = member || CompareBytes(g_phone[m].bytes, g_phone[m].length, number.bytes, number.length) == 0;
    if (member && !Row(number, k)) return false;
  }
  return true;
}

bool Dups::SameAsGroup(const Digits& digits, const Group& group) {
  if (digits.length != group.length || CompareBytes(digits.bytes, digits.length < kPrefix ? digits.length : kPrefix,
                                                    group.prefix, group.length < kPrefix ? group.length : kPrefix))
    return false;
  if (digits.length <= kPrefix) return true;
  static Digits theirs;
  return GroupDigits(group, &theirs) && CompareBytes(digits.bytes, digits.length, theirs.bytes, theirs.length) == 0;
}

// Groups `from` to `to` of the ordered table, whose members fit the slots:
// gathered in one pass as (group, record), then shown group by group.
bool Dups::PrintBatch(size_t from, size_t to) {
  for (size_t g = from; g < to; ++g) g_batch[g - from] = Slot{g_best[g].key, static_cast<uint32_t>(g - from)};
  const size_t batch = to - from;
  HeapSort(g_batch, batch, SlotBefore);
  size_t n = 0;
  for (uint64_t k = answer_.first; k < bbs_.common(); ++k) {
    IndexEntry entry;
    if (!bbs_.Entry(k, &entry)) return false;
    uint32_t keys[2];
    for (size_t w = 0, n_keys = PhoneKeys(entry, keys); w < n_keys; ++w) {
      size_t low = 0, high = batch;  // the first of the batch with this key
      while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (g_batch[mid].key < keys[w]) low = mid + 1;
        else high = mid;
      }
      for (size_t at = low; at < batch && g_batch[at].key == keys[w]; ++at) {
        const Group& group = g_best[from + g_batch[at].record];
        const UserRecord* record = bbs_.Record(k);
        if (!record) return false;
        static Digits mine[2];
        const size_t held = Memberships(*record, group.key);
        for (size_t m = 0; m < held; ++m) mine[m] = g_phone[m];
        bool member = false;
        for (size_t m = 0; m < held && !member; ++m) member = SameAsGroup(mine[m], group);
        if (failed_) return false;
        if (member) g_slots[n++] = Slot{g_batch[at].record, static_cast<uint32_t>(k)};
      }
    }
  }
  HeapSort(g_slots, n, SlotBefore);
  static Digits number;
  for (size_t at = 0; at < n; ++at) {
    if (at == 0 || g_slots[at].key != g_slots[at - 1].key) {
      table_.Break();
      if (!GroupDigits(g_best[from + g_slots[at].key], &number)) return false;
    }
    if (!Row(number, g_slots[at].record)) return false;
  }
  return true;
}

bool Dups::Run() {
  has_cursor_ = false;
  for (;;) {
    best_ = 0;
    if (!Scan() || failed_) return false;
    auto before = [this](const Group& a, const Group& b) { return Before(a, b); };
    SortHeap(g_best, best_, before);
    if (failed_) return false;
    for (size_t from = 0; from < best_;) {
      if (g_best[from].size > kDupsSlots) {
        if (!PrintAlone(g_best[from])) return false;
        ++from;
        continue;
      }
      size_t to = from, members = 0;
      while (to < best_ && members + g_best[to].size <= kDupsSlots) members += g_best[to++].size;
      if (!PrintBatch(from, to)) return false;
      from = to;
    }
    if (best_ < kDupsGroups) return true;
    cursor_ = g_best[best_ - 1];
    has_cursor_ = true;
  }
}

}  // namespace

int ListDuplicates(BbsReader& bbs, Answer& answer, Writer& err) {
  if (bbs.common() - answer.first > 0xFFFFFFFFu || bbs.common() > 0xFFFFFFFFu) {
    err.Text("phoneidx-query: dups numbers records in 32 bits, and ").Decimal(bbs.common()).Text(" are more").EndLine();
    return kQueryTrouble;
  }
  static const char* const kHeadings[] = {"Number", "Record", "Name", "Phone1", "Phone2"};
  Table table(answer.out, bbs.charset(), answer.csv, kHeadings, 5, 2u);
  Dups dups(bbs, answer, table);
  table.Measure();
  if (table.measuring() && !dups.Run()) return kQueryTrouble;
  const bool any = !table.measuring() || table.rows() > 0;
  table.Print();
  if (any && !dups.Run()) return kQueryTrouble;
  if (table.rows() == 0 && !answer.csv) answer.out.Text("No two users share a phone number.").EndLine();
  return 0;
}

}  // namespace phoneidx
