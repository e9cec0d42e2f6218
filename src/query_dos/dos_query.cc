/*
 * Answers one query from the command tail: it splits the tail into words, settles the home
 * directory, opens the index and the user file, and runs one answer function, whose status is
 * returned. Most answers read entry k and record k in step through Bbs and give rows to a Table,
 * which runs its RowSource once for CSV and up to twice when aligned, to measure and then to
 * print. The dups answer works from global tables that GatherGroups must fill before Duplicates
 * reads them. Answers and messages have a Writer each, flushed at the end.
 */
#include "query_dos/dos_query.h"

#include "bbs_files/bbs_files.h"
#include "bbs_home/bbs_home.h"
#include "phone_index/index_file.h"
#include "phone_index/index_reader.h"
#include "phone_index/key_checksum.h"
#include "text/file_name.h"

namespace phoneidx {
namespace {

// Returned for bad usage and file errors. Answer tells it from the 1 that Verify returns for a
// stale index, so the two values must differ.
const int kTrouble = kDosQueryTrouble;
// The longest plain command, --csv --last N find NUMBER HOME, has six words.
const size_t kMaxWords = 8;
const size_t kMaxColumns = 7;

const char kUsage[] =
    "usage: PHONEQRY [--csv] [--last N] find NUMBER [HOME]\r\n"
    "       PHONEQRY [--csv] [--last N] name NAME [HOME]\r\n"
    "       PHONEQRY [--csv] [--last N] dups [HOME]\r\n"
    "       PHONEQRY verify [HOME]\r\n"
    "       PHONEQRY [--csv] dump [HOME]\r\n"
    "       PHONEQRY paths [HOME]\r\n"
    "A NAME with blanks is written in double quotes. HOME is the BBS home\r\n"
    "directory; without it PROBOARD, then PB, names it.\r\n";

size_t Length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Stops at the first difference or at the end of a. The last comparison then holds only when both
// strings ended together, so "find" and "finds" differ at the terminator.
bool Same(const char* a, const char* b) {
  size_t k = 0;
  for (; a[k] && a[k] == b[k]; ++k) {
  }
  return a[k] == b[k];
}

// Text out through a small buffer; blanks are held back until something
// follows them, so that no line ends in blanks.
class Writer {
 public:
  explicit Writer(TextSink& sink) : sink_(sink) {}
  ~Writer() { Flush(); }
  void Put(char c) {
    // Blanks owed are paid only when a character follows them; Raw must be used here, since Put
    // would come back to this loop.
    for (; blanks_ > 0; --blanks_) Raw(' ');
    Raw(c);
  }
  void Text(const char* s, size_t n) {
    for (size_t k = 0; k < n; ++k) Put(s[k]);
  }
  void Text(const char* s) { Text(s, Length(s)); }
  void Blanks(size_t n) { blanks_ += n; }
  void Decimal(uint64_t value) {
    // Room for the 20 digits of the largest 64-bit value. The do loop runs once even for 0, which
    // so prints as "0".
    char digits[20];
    size_t n = 0;
    do {
      const uint64_t q = value / 10;
      digits[n++] = static_cast<char>('0' + (value - q * 10));
      value = q;
    } while (value);
    while (n) Put(digits[--n]);
  }
  void Hex8(uint32_t value) {
    const char kHex[] = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0; shift -= 4) Put(kHex[(value >> shift) & 0xF]);
  }
  // Bytes from the files: control bytes as \xNN, the rest as stored.
  void Shown(const uint8_t* bytes, size_t n) {
    const char kHex[] = "0123456789ABCDEF";
    for (size_t k = 0; k < n; ++k) {
      const uint8_t b = bytes[k];
      if (b < 0x20 || b == 0x7F) {
        Put('\\');
        Put('x');
        Put(kHex[b >> 4]);
        Put(kHex[b & 0xF]);
      } else {
        Put(static_cast<char>(b));
      }
    }
  }
  void Shown(const char* s) { Shown(reinterpret_cast<const uint8_t*>(s), Length(s)); }
  // Raw does not pay out blanks, so clearing the count drops them for good. The line ends in CR
  // LF, as the lines of kUsage do.
  void EndLine() {
    blanks_ = 0;
    Raw('\r');
    Raw('\n');
  }
  void Flush() {
    if (used_) sink_.Write(buffer_, used_);
    used_ = 0;
  }

 private:
  void Raw(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
  }
  TextSink& sink_;
  char buffer_[128];
  size_t used_ = 0;
  size_t blanks_ = 0;
};

// Must agree with Writer::Shown, or the columns of the aligned table drift: four places for a
// control byte, one for any other. The bytes 'A', 0x07, 'B' are shown as A\x07B and count 1 + 4 +
// 1 = 6.
size_t ShownWidth(const uint8_t* bytes, size_t n) {
  size_t width = 0;
  for (size_t k = 0; k < n; ++k) width += (bytes[k] < 0x20 || bytes[k] == 0x7F) ? 4 : 1;
  return width;
}

size_t DecimalWidth(uint64_t value) {
  size_t n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

// One cell: bytes shown safely, or a number.
struct Cell {
  // Borrowed, not copied: the record or buffer behind a cell has to stay unchanged until Row
  // returns.
  const uint8_t* bytes;
  size_t length;
  bool number;
  uint64_t value;
};

Cell TextCell(const uint8_t* bytes, size_t length) { return Cell{bytes, length, false, 0}; }
Cell TextCell(const char* text) { return Cell{reinterpret_cast<const uint8_t*>(text), Length(text), false, 0}; }
Cell NumberCell(uint64_t value) { return Cell{nullptr, 0, true, value}; }
Cell FieldCell(const Field& field) { return TextCell(field.bytes, field.length); }

size_t Width(const Cell& cell) { return cell.number ? DecimalWidth(cell.value) : ShownWidth(cell.bytes, cell.length); }

class Table;

// Gives the rows of one answer to the table through Table::Row. Print may call Rows twice, so a
// source has to start from its beginning each time and give the same rows in the same order. The
// protected destructor keeps a source from being deleted through this type.
class RowSource {
 public:
  virtual DosError Rows(Table& table) = 0;

 protected:
  ~RowSource() {}
};

// As on the other hosts: measured in one pass, printed in another, nothing
// kept; CSV with a heading line of lower-case names.
class Table {
 public:
  Table(Writer& out, bool csv, const char* const* headings, size_t columns, bool first_right)
      : out_(out), csv_(csv), headings_(headings), columns_(columns), first_right_(first_right) {}

  // The aligned form runs the source once to find the widths and stops there if it gave no row, so
  // not even a heading is printed. CSV needs no widths and skips that pass, so its heading comes
  // out even when no row follows.
  DosError Print(RowSource& source) {
    for (size_t k = 0; k < columns_; ++k) width_[k] = Length(headings_[k]);
    if (!csv_) {
      measuring_ = true;
      DosError error = source.Rows(*this);
      measuring_ = false;
      if (error || rows_ == 0) return error;
    }
    // The measuring pass counted the same rows and left a break pending; both are cleared so that
    // rows() is not doubled and Row can tell the first printed row.
    rows_ = 0;
    pending_break_ = false;
    Cell heading[kMaxColumns];
    // Holds 15 characters and a terminator for each heading; the longest here, "Phone1 key", has
    // 10. In CSV it becomes phone1_key, in the aligned form it is copied as it is.
    char lower[kMaxColumns][16];
    for (size_t k = 0; k < columns_; ++k) {
      size_t n = 0;
      for (; headings_[k][n] && n < sizeof lower[k] - 1; ++n) {
        const char c = headings_[k][n];
        lower[k][n] = !csv_ ? c : c == ' ' ? '_' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
      }
      lower[k][n] = '\0';
      heading[k] = TextCell(lower[k]);
    }
    Line(heading);
    return source.Rows(*this);
  }

  void Row(const Cell* cells) {
    // While measuring, nothing is written: a row only widens the columns it does not fit and is
    // counted.
    if (measuring_) {
      for (size_t k = 0; k < columns_; ++k)
        if (Width(cells[k]) > width_[k]) width_[k] = Width(cells[k]);
      ++rows_;
      return;
    }
    // Duplicates asks for a break before each group, the first included; the rows_ test keeps a
    // blank line from standing between the heading and the first group.
    if (pending_break_ && !csv_ && rows_ > 0) out_.EndLine();
    pending_break_ = false;
    ++rows_;
    Line(cells);
  }
  void Break() { pending_break_ = true; }
  size_t rows() const { return rows_; }

 private:
  void Line(const Cell* cells) {
    for (size_t k = 0; k < columns_; ++k) {
      const Cell& cell = cells[k];
      if (csv_) {
        if (k) out_.Put(',');
        // Quotes are decided on the stored bytes, before control bytes are turned into \xNN.
        // Numbers never need them.
        const bool quote = !cell.number && NeedsQuotes(cell);
        if (quote) out_.Put('"');
        if (cell.number) {
          out_.Decimal(cell.value);
        } else {
          for (size_t b = 0; b < cell.length; ++b) {
            // A quote inside the cell is written twice, so ab"c comes out as "ab""c".
            if (cell.bytes[b] == '"') out_.Put('"');
            out_.Shown(cell.bytes + b, 1);
          }
        }
        if (quote) out_.Put('"');
        continue;
      }
      if (k) out_.Blanks(2);
      // Unsigned, so it relies on the measuring pass having raised width_ to at least this cell's
      // width. That is why the source must repeat the same rows.
      const size_t pad = width_[k] - Width(cell);
      // Just one column is set to the right: the first, or the second when first_right_ is false.
      // In both layouts it is the record number.
      const bool right = k == 0 ? first_right_ : k == 1 && !first_right_;
      if (right) out_.Blanks(pad);
      if (cell.number) out_.Decimal(cell.value);
      else out_.Shown(cell.bytes, cell.length);
      // After the last column these blanks are still owed when EndLine drops them.
      if (!right) out_.Blanks(pad);
    }
    out_.EndLine();
  }
  // Blanks at either end are quoted so that a reader of the CSV does not trim them. Line breaks
  // need no test, because Shown writes them as \x0D and \x0A and they cannot split a row.
  static bool NeedsQuotes(const Cell& cell) {
    if (cell.length == 0) return false;
    if (cell.bytes[0] == ' ' || cell.bytes[cell.length - 1] == ' ') return true;
    for (size_t k = 0; k < cell.length; ++k)
      if (cell.bytes[k] == ',' || cell.bytes[k] == '"') return true;
    return false;
  }

  Writer& out_;
  bool csv_;
  const char* const* headings_;
  size_t columns_;
  bool first_right_;  // else the second column (after a "Number")
  size_t width_[kMaxColumns] = {};
  bool measuring_ = false;
  bool pending_break_ = false;
  size_t rows_ = 0;
};

// The HOME word as the command tail that bbs_home reads.
class HomeEnvironment : public Environment {
 public:
  HomeEnvironment(Environment& host, const char* home) : host_(host), home_(home) {}
  size_t Variable(const char* name, char* out, size_t capacity) override { return host_.Variable(name, out, capacity); }
  size_t CommandTail(char* out, size_t capacity) override {
    // The full length is returned even when capacity cut the copy short, the same convention
    // SplitTail allows for when it clamps its own length.
    const size_t n = Length(home_);
    for (size_t k = 0; k < n && k < capacity; ++k) out[k] = home_[k];
    return n;
  }

 private:
  Environment& host_;
  const char* home_;
};

// The two files side by side; entry k belongs to record k.
struct Bbs {
  Files& files;
  Writer& err;
  FileName home_name, index_name, users_name;
  IndexReader index;
  UserFile users;
  // Set by OpenUsers once the user file is open. It stays 0 when that fails, and Common is then 0
  // as well.
  uint64_t records;

  // How far both files reach: 10 entries beside 12 records give 10. Loops that read the two in
  // step stop here, so that neither is read past its end.
  uint64_t Common() const { return index.entries < records ? index.entries : records; }

  // Writes a line such as "phoneidx-query: cannot open NAME: ... (error 2)" and returns kTrouble,
  // so that a caller can return the call itself.
  int Problem(const char* what, const FileName& name, DosError error) {
    err.Text("phoneidx-query: cannot ");
    err.Text(what);
    err.Put(' ');
    err.Shown(name.text);
    err.Text(": ");
    err.Text(DosErrorText(error));
    err.Text(" (error ");
    err.Decimal(static_cast<uint64_t>(error));
    err.Put(')');
    err.EndLine();
    return kTrouble;
  }

  // Puts both files at position k, after which Next reads on without seeking. Entries lie behind
  // the 4-byte signature, so with entries of 12 bytes, entry 2 is at 4 + 2 * 12 = 28. Without an
  // open user file only the index is placed, which is what a dump of the index alone needs.
  DosError StartAt(uint64_t k) {
    DosError error = files.Seek(index.file, static_cast<uint32_t>(4 + k * kIndexEntrySize));
    if (!error && users.file) error = files.Seek(users.file, static_cast<uint32_t>(k * kUserRecordSize));
    return error;
  }
  // Reads one entry and one record, which belong together only if both files were placed by
  // StartAt and moved by nothing else since. A null record reads the index alone.
  DosError Next(IndexEntry* entry, UserRecord* record) {
    DosError error = ReadIndexEntry(files, index, entry);
    if (!error && record) error = ReadNextRecord(files, users, record).error;
    return error;
  }
  // Moves the user file to any record, so a walk with Next cannot go on after it without a new
  // StartAt.
  DosError RecordAt(uint64_t k, UserRecord* record) {
    DosError error = files.Seek(users.file, static_cast<uint32_t>(k * kUserRecordSize));
    return error ? error : ReadNextRecord(files, users, record).error;
  }
};

struct Request {
  bool csv = false;
  // Zero can only mean that --last was not given, because Count refuses a count of 0.
  uint64_t last = 0;
  const char* command = nullptr;
  const char* operand = nullptr;
  // Stays empty when no HOME word is given; the command tail made from it is then empty too.
  const char* home = "";
};

// Lets a range-for visit the two phones of a record, Phone1 before Phone2, so where either would
// do the first one wins.
struct Phones {
  Field both[2];
  const Field* begin() const { return both; }
  const Field* end() const { return both + 2; }
};
Phones PhonesOf(const UserRecord& record) { return Phones{{Phone1(record), Phone2(record)}}; }

uint32_t KeyOfBytes(const uint8_t* bytes, size_t n) { return KeyChecksum(bytes, n); }

// Lengths are compared first, so a number never matches a longer one that begins with it; two
// empty strings are equal.
bool SameBytes(const uint8_t* a, size_t an, const uint8_t* b, size_t bn) {
  if (an != bn) return false;
  for (size_t k = 0; k < an; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

const char* const kUserHeadings[] = {"Record", "Name", "Phone1", "Phone2"};
const char* const kDupsHeadings[] = {"Number", "Record", "Name", "Phone1", "Phone2"};
// The keys stand in the order Dump::Rows fills them, Phone2 before Phone1. The first four columns
// make a table of their own when users are left out.
const char* const kDumpHeadings[] = {"Record", "Name key", "Phone2 key", "Phone1 key", "Name", "Phone1", "Phone2"};

// find and name: the users whose entry has the key and whose record confirms it.
class Matches : public RowSource {
 public:
  // Keeps the pointer to wanted, which must outlive the source and already have the form Match
  // compares: upper case for a name, digits alone for a phone. Its key is worked out once, here.
  Matches(Bbs& bbs, uint64_t first, bool by_name, const uint8_t* wanted, size_t length)
      : bbs_(bbs), first_(first), by_name_(by_name), wanted_(wanted), length_(length),
        key_(KeyOfBytes(wanted, length)) {}
  DosError Rows(Table& table) override {
    DosError error = bbs_.StartAt(first_);
    for (uint64_t k = first_; !error && k < bbs_.Common(); ++k) {
      IndexEntry entry;
      error = bbs_.Next(&entry, &record_);
      if (error) break;
      if (!Match(entry)) continue;
      // Records are counted from 0 in the files and from 1 in what the user sees.
      Cell cells[4] = {NumberCell(k + 1), FieldCell(Name(record_)), FieldCell(Phone1(record_)),
                       FieldCell(Phone2(record_))};
      table.Row(cells);
    }
    return error;
  }

 private:
  // Compares keys first and turns the record's own text into comparable form only when a key
  // agrees. That text decides, since different texts can share a key.
  bool Match(const IndexEntry& entry) {
    uint8_t text[255];
    if (by_name_) {
      if (entry.NameKey != key_) return false;
      Field name = Name(record_);
      // The conversion is an argument, so it has filled text before SameBytes begins to read it.
      return SameBytes(text, UpperCaseAscii(name.bytes, name.length, text), wanted_, length_);
    }
    // Either key will do, and both phones are then tried, so the match does not depend on which
    // phone the key belongs to.
    if (entry.Phone1Key != key_ && entry.Phone2Key != key_) return false;
    // The same key from other digits is a collision, not a match.
    for (const Field& phone : PhonesOf(record_))
      if (SameBytes(text, DigitsOnly(phone.bytes, phone.length, text), wanted_, length_)) return true;
    return false;
  }
  Bbs& bbs_;
  uint64_t first_;
  bool by_name_;
  const uint8_t* wanted_;
  size_t length_;
  uint32_t key_;
  UserRecord record_;
};

class Dump : public RowSource {
 public:
  Dump(Bbs& bbs, bool with_users) : bbs_(bbs), with_users_(with_users) {}
  DosError Rows(Table& table) override {
    DosError error = bbs_.StartAt(0);
    // Runs over the whole index, not Common: AnswerDump asks for users only when the counts are
    // equal, and otherwise no record is read.
    for (uint64_t k = 0; !error && k < bbs_.index.entries; ++k) {
      IndexEntry entry;
      error = bbs_.Next(&entry, with_users_ ? &record_ : nullptr);
      if (error) break;
      char keys[3][9];
      const uint32_t values[3] = {entry.NameKey, entry.Phone2Key, entry.Phone1Key};
      for (int w = 0; w < 3; ++w) {
        const char kHex[] = "0123456789ABCDEF";
        // Takes the digits from the top: d = 0 shifts by 28 and d = 7 by 0, so leading zeros are
        // kept and each key is 8 characters wide.
        for (int d = 0; d < 8; ++d) keys[w][d] = kHex[(values[w] >> (28 - 4 * d)) & 0xF];
        keys[w][8] = '\0';
      }
      // Cells not named here are zeroed. Without users the table has four columns and does not
      // look at them.
      Cell cells[7] = {NumberCell(k + 1), TextCell(keys[0]), TextCell(keys[1]), TextCell(keys[2])};
      if (with_users_) {
        cells[4] = FieldCell(Name(record_));
        cells[5] = FieldCell(Phone1(record_));
        cells[6] = FieldCell(Phone2(record_));
      }
      table.Row(cells);
    }
    return error;
  }

 private:
  Bbs& bbs_;
  bool with_users_;
  UserRecord record_;
};

// A phone of a record, under its key and a second hash of its digits, so
// that numbers that share a key by collision stay apart.
struct Member {
  uint32_t key, second;
  uint32_t record;  // from 0
};

struct Group {
  // Positions in g_members are kept in 16 bits, so twice kDosDupsRecords has to stay within that
  // range.
  uint16_t first, count;  // in the sorted members
  uint8_t digits[24];     // the number's first digits, for the order of equal sizes
  uint8_t length;
};

// Two places for each record, one for each phone. AnswerDups refuses a range of more than
// kDosDupsRecords records, which is what keeps GatherGroups inside the array.
Member g_members[2 * kDosDupsRecords];
// A group has at least two members, so there can be no more groups than records.
Group g_groups[kDosDupsRecords];

// Members count as the same number only when this hash and the key both agree. The multiplication
// is meant to wrap at 32 bits.
uint32_t SecondHash(const uint8_t* bytes, size_t n) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t k = 0; k < n; ++k) h = (h ^ bytes[k]) * 16777619u;
  return h;
}

// Brings members of one number next to each other, which the scan for groups depends on, and
// orders them by record, so that a group lists its users in file order.
bool MemberBefore(const Member& a, const Member& b) {
  if (a.key != b.key) return a.key < b.key;
  if (a.second != b.second) return a.second < b.second;
  return a.record < b.record;
}

// Larger groups first; equal sizes by their number, as text.
bool GroupBefore(const Group& a, const Group& b) {
  if (a.count != b.count) return a.count > b.count;
  // Compared digit by digit, not by value: "123" comes before "13", and "12" before "123" because
  // the shorter wins when one begins the other.
  const size_t n = a.length < b.length ? a.length : b.length;
  for (size_t k = 0; k < n; ++k)
    if (a.digits[k] != b.digits[k]) return a.digits[k] < b.digits[k];
  return a.length < b.length;
}

class Duplicates : public RowSource {
 public:
  // Reads g_groups and g_members as GatherGroups left them; they must not change between the two
  // passes of the table.
  Duplicates(Bbs& bbs, size_t groups) : bbs_(bbs), groups_(groups) {}
  DosError Rows(Table& table) override {
    for (size_t g = 0; g < groups_; ++g) {
      table.Break();
      uint8_t number[255];
      // Found at the first member and kept for the other rows of the group, which all show the
      // same number.
      size_t number_length = 0;
      for (size_t m = g_groups[g].first; m < g_groups[g].first + g_groups[g].count; ++m) {
        const Member& member = g_members[m];
        // Members of a group may lie anywhere in the file, so each is read by its own seek.
        DosError error = bbs_.RecordAt(member.record, &record_);
        if (error) return error;
        if (m == g_groups[g].first) {
          // The group's number: the digits of the phone with this key.
          for (const Field& phone : PhonesOf(record_)) {
            size_t n = DigitsOnly(phone.bytes, phone.length, number);
            // The record's other phone may be a different number, so both hashes are tested again.
            // Leaving the loop at once keeps the digits in number from being overwritten by the
            // next phone.
            if (n && KeyOfBytes(number, n) == member.key && SecondHash(number, n) == member.second) {
              number_length = n;
              break;
            }
          }
        }
        Cell cells[5] = {TextCell(number, number_length), NumberCell(member.record + 1u), FieldCell(Name(record_)),
                         FieldCell(Phone1(record_)), FieldCell(Phone2(record_))};
        table.Row(cells);
      }
    }
    return 0;
  }

 private:
  Bbs& bbs_;
  size_t groups_;
  UserRecord record_;
};

// Gathers the members of the range, sorts them, and makes the groups:
// returns how many, or the file error.
DosError GatherGroups(Bbs& bbs, uint64_t first, size_t* group_count) {
  size_t members = 0;
  UserRecord record;
  DosError error = bbs.StartAt(first);
  for (uint64_t k = first; !error && k < bbs.Common(); ++k) {
    IndexEntry entry;
    error = bbs.Next(&entry, &record);
    if (error) break;
    // Remembers the phone already taken from this record. A user with 555-1234 and 5551234 gives
    // the digits 5551234 twice but one member, and so does not share a number with himself.
    uint8_t seen[255];
    size_t seen_length = 0;
    bool any = false;
    for (const Field& phone : PhonesOf(record)) {
      uint8_t digits[255];
      const size_t n = DigitsOnly(phone.bytes, phone.length, digits);
      const uint32_t key = KeyOfBytes(digits, n);
      // A record's digits count only under a key the index gives it.
      if (n == 0 || (key != entry.Phone1Key && key != entry.Phone2Key)) continue;
      if (any && SameBytes(seen, seen_length, digits, n)) continue;  // one member, however often
      g_members[members++] = Member{key, SecondHash(digits, n), static_cast<uint32_t>(k)};
      for (size_t b = 0; b < n; ++b) seen[b] = digits[b];
      seen_length = n;
      any = true;
    }
  }
  if (error) return error;
  // Shell sort: no recursion, no room beyond the table.
  for (size_t gap = members / 2; gap > 0; gap /= 2)
    for (size_t i = gap; i < members; ++i)
      for (size_t j = i; j >= gap && MemberBefore(g_members[j], g_members[j - gap]); j -= gap) {
        // The gap halves each time, 5, 2, 1 for ten members. The last round, with gap 1, is an
        // insertion sort over the whole array and makes the order complete. With fewer than two
        // members the gap starts at 0 and nothing runs.
        Member t = g_members[j];
        g_members[j] = g_members[j - gap];
        g_members[j - gap] = t;
      }
  size_t groups = 0;
  // Walks the sorted members run by run. If members 0 and 1 share a number and member 2 has
  // another, the first run gives a group with first 0 and count 2, and the scan goes on at 2.
  for (size_t at = 0; at < members;) {
    size_t end = at + 1;
    while (end < members && g_members[end].key == g_members[at].key && g_members[end].second == g_members[at].second)
      ++end;
    if (end - at >= 2) {
      Group& g = g_groups[groups++];
      g.first = static_cast<uint16_t>(at);
      g.count = static_cast<uint16_t>(end - at);
      g.length = 0;
      // Members hold hashes and no digits, so the number is read back from the record of the
      // group's first member.
      if ((error = bbs.RecordAt(g_members[at].record, &record))) return error;
      for (const Field& phone : PhonesOf(record)) {
        uint8_t digits[255];
        const size_t n = DigitsOnly(phone.bytes, phone.length, digits);
        if (n && KeyOfBytes(digits, n) == g_members[at].key && SecondHash(digits, n) == g_members[at].second) {
          // Longer numbers are cut to the 24 digits kept for sorting; Duplicates prints the full
          // number from the record.
          g.length = static_cast<uint8_t>(n < sizeof g.digits ? n : sizeof g.digits);
          for (size_t b = 0; b < g.length; ++b) g.digits[b] = digits[b];
          break;
        }
      }
    }
    at = end;
  }
  // Insertion sort keeps equal groups in the order of their numbers.
  for (size_t i = 1; i < groups; ++i)
    for (size_t j = i; j > 0 && GroupBefore(g_groups[j], g_groups[j - 1]); --j) {
      Group t = g_groups[j];
      g_groups[j] = g_groups[j - 1];
      g_groups[j - 1] = t;
    }
  *group_count = groups;
  return 0;
}

// Words of the command tail, split at blanks; a double-quoted word may hold them.
struct Words {
  // Each word but the last has given up at least a blank or a quote of the tail, which pays for
  // its terminator. 127 characters therefore need at most 127 + 1 bytes.
  char store[128];
  // These point into store, so a copy of the struct would still refer to the first one, which must
  // outlive whatever keeps a word.
  const char* word[kMaxWords];
  size_t count;
};

bool SplitTail(Environment& environment, Words* words) {
  char tail[127];
  size_t length = environment.CommandTail(tail, sizeof tail);
  // CommandTail may report more than it could store; only what is in tail may be read.
  if (length > sizeof tail) length = sizeof tail;
  words->count = 0;
  size_t at = 0, stored = 0;
  while (true) {
    while (at < length && static_cast<unsigned char>(tail[at]) <= 0x20) ++at;
    if (at >= length) return true;
    // Checked only when another word has begun, so eight words followed by blanks are still
    // accepted.
    if (words->count == kMaxWords) return false;
    words->word[words->count++] = words->store + stored;
    // A quote counts only at the start of a word: "John Doe" in quotes is one word, but a"b c"
    // splits into a"b and c".
    const bool quoted = tail[at] == '"';
    if (quoted) ++at;
    while (at < length && (quoted ? tail[at] != '"' : static_cast<unsigned char>(tail[at]) > 0x20))
      words->store[stored++] = tail[at++];
    // Steps over the closing quote. If there is none, the word has run to the end of the tail.
    if (quoted && at < length) ++at;
    words->store[stored++] = '\0';
  }
}

// Accepts 1 to 999999999. A tenth digit is refused, leading zeros included, so the value cannot
// overflow. On failure the value may be half built: "12a" leaves 12.
bool Count(const char* text, uint64_t* value) {
  *value = 0;
  size_t n = 0;
  for (; text[n]; ++n) {
    if (text[n] < '0' || text[n] > '9' || n >= 9) return false;
    *value = *value * 10 + static_cast<uint64_t>(text[n] - '0');
  }
  return n > 0 && *value > 0;
}

// The word complained of goes through Shown, since it was typed and may hold control bytes.
// Returns kTrouble for the caller to pass on.
int Usage(Writer& err, const char* problem, const char* what = nullptr) {
  err.Text("phoneidx-query: ");
  err.Text(problem);
  if (what) err.Shown(what);
  err.EndLine();
  err.Text(kUsage);
  return kTrouble;
}

// Only the last `last` records both files hold (0: all).
uint64_t FirstOfLast(const Bbs& bbs, uint64_t last) {
  // With 100 shared records, last = 30 gives 70, and last = 200 gives 0 where the subtraction
  // would have wrapped.
  return last == 0 || last >= bbs.Common() ? 0 : bbs.Common() - last;
}

// Entry by entry from the first, as phoneidx would write them now.
int Verify(Bbs& bbs, Writer& out, bool quiet_when_current, Writer& err) {
  // Returns 0 when the index is current, 1 at the first difference, and kTrouble when reading
  // fails. As a check before another answer it warns on err and is silent when all is well; for
  // the verify command the finding itself is the answer and goes to out.
  DosError error = bbs.StartAt(0);
  UserRecord record;
  for (uint64_t k = 0; !error && k < bbs.Common(); ++k) {
    IndexEntry stored;
    if ((error = bbs.Next(&stored, &record))) break;
    const IndexEntry now = DeriveEntry(record);
    const uint32_t a[3] = {stored.NameKey, stored.Phone2Key, stored.Phone1Key};
    const uint32_t b[3] = {now.NameKey, now.Phone2Key, now.Phone1Key};
    const char* const names[3] = {"name key", "Phone2 key", "Phone1 key"};
    for (int w = 0; w < 3; ++w) {
      if (a[w] == b[w]) continue;
      Writer& to = quiet_when_current ? err : out;
      to.Text(quiet_when_current ? "phoneidx-query: warning: PHONE.IDX is stale (" : "PHONE.IDX is stale: ");
      to.Text("record ");
      to.Decimal(k + 1);
      to.Text(" differs first: its ");
      to.Text(names[w]);
      to.Text(" is ");
      to.Hex8(a[w]);
      to.Text(" in PHONE.IDX but ");
      to.Hex8(b[w]);
      to.Text(" for USERS.BBS now");
      to.Text(quiet_when_current ? "); run phoneidx to rebuild it" : ".");
      to.EndLine();
      return 1;
    }
  }
  if (error) return bbs.Problem("read", bbs.users_name, error);
  // Comes after the shared records, so a changed key is reported before a changed count.
  if (bbs.index.entries != bbs.records) {
    Writer& to = quiet_when_current ? err : out;
    to.Text(quiet_when_current ? "phoneidx-query: warning: PHONE.IDX is stale (" : "PHONE.IDX is stale: ");
    to.Text("the record count changed: PHONE.IDX holds ");
    to.Decimal(bbs.index.entries);
    to.Text(" entries, USERS.BBS has ");
    to.Decimal(bbs.records);
    to.Text(" records");
    to.Text(quiet_when_current ? "); run phoneidx to rebuild it" : ".");
    to.EndLine();
    return 1;
  }
  if (!quiet_when_current) {
    out.Text("PHONE.IDX is current: ");
    out.Decimal(bbs.records);
    out.Text(" records.");
    out.EndLine();
  }
  return 0;
}

// Each answer is a function of its own, never inlined into the others: the
// stack shares the one segment with the dups tables, and inlined together
// the answers' records and tables took room side by side, not in turn.
#define PHONEQRY_OWN_FRAME __attribute__((noinline))

PHONEQRY_OWN_FRAME int AnswerDump(const Request& request, Bbs& bbs, Writer& out, Writer& err) {
  // With different counts, entry k can no longer be taken to belong to record k, so names beside
  // the keys could mislead. A missing user file has been reported by OpenUsers and gets no second
  // warning.
  const bool with_users = bbs.users.file != nullptr && bbs.records == bbs.index.entries;
  if (bbs.users.file != nullptr && !with_users) {
    err.Text("phoneidx-query: warning: the record count changed; names are left out");
    err.EndLine();
  }
  Table table(out, request.csv, kDumpHeadings, with_users ? 7 : 4, true);
  Dump dump(bbs, with_users);
  DosError error = table.Print(dump);
  return error ? bbs.Problem("read", bbs.index_name, error) : 0;
}

PHONEQRY_OWN_FRAME int AnswerDups(const Request& request, Bbs& bbs, uint64_t first, Writer& out, Writer& err) {
  // FirstOfLast never returns more than Common, so the difference cannot wrap.
  if (bbs.Common() - first > kDosDupsRecords) {
    err.Text("phoneidx-query: dups here looks at no more than ");
    err.Decimal(kDosDupsRecords);
    err.Text(" records at once, and ");
    err.Decimal(bbs.Common() - first);
    err.Text(" are asked for; give --last N");
    err.EndLine();
    return kTrouble;
  }
  // GatherGroups sets this only when it succeeds, and Duplicates is built from it either way.
  size_t groups = 0;
  DosError error = GatherGroups(bbs, first, &groups);
  Table table(out, request.csv, kDupsHeadings, 5, false);
  Duplicates dups(bbs, groups);
  if (!error) error = table.Print(dups);
  if (error) return bbs.Problem("read", bbs.users_name, error);
  // Having no shared numbers is a good answer with status 0. CSV keeps to its heading line, so
  // that a script meets no prose.
  if (table.rows() == 0 && !request.csv) {
    out.Text("No two users share a phone number.");
    out.EndLine();
  }
  return 0;
}

PHONEQRY_OWN_FRAME int AnswerMatches(const Request& request, Bbs& bbs, uint64_t first, Writer& out, Writer& err) {
  const bool by_name = Same(request.command, "name");
  uint8_t wanted[255];
  const size_t operand_length = Length(request.operand);
  const size_t n = operand_length > sizeof wanted ? sizeof wanted : operand_length;
  const uint8_t* operand = reinterpret_cast<const uint8_t*>(request.operand);
  // Puts the operand in the same form Match gives the record's text, so 555-1234 is sought as
  // 5551234 and a name in any ASCII case is found.
  const size_t length = by_name ? UpperCaseAscii(operand, n, wanted) : DigitsOnly(operand, n, wanted);
  Table table(out, request.csv, kUserHeadings, 4, true);
  Matches matches(bbs, first, by_name, wanted, length);
  DosError error = table.Print(matches);
  if (error) return bbs.Problem("read", bbs.users_name, error);
  if (table.rows() == 0 && !request.csv) {
    err.Text(by_name ? "phoneidx-query: no user is named " : "phoneidx-query: no user has the phone number ");
    err.Shown(wanted, length);
    err.EndLine();
  }
  // Finding nobody is status 1, in CSV too, where no message is written.
  return table.rows() == 0 ? 1 : 0;
}

PHONEQRY_OWN_FRAME int Answer(const Request& request, Bbs& bbs, Writer& out, Writer& err) {
  const char* c = request.command;
  if (Same(c, "verify")) return Verify(bbs, out, false, err);
  if (Same(c, "dump")) return AnswerDump(request, bbs, out, err);
  // A stale index only brings a warning and the answer is still given; the search goes by the
  // stored keys. Only a failure to read ends the run here.
  const int fresh = Verify(bbs, out, true, err);
  if (fresh == kTrouble) return fresh;
  const uint64_t first = FirstOfLast(bbs, request.last);
  if (Same(c, "dups")) return AnswerDups(request, bbs, first, out, err);
  return AnswerMatches(request, bbs, first, out, err);
}

// One name as stored and as DOS resolves it; true when of the kind wanted.
bool ShowPath(HostPaths& paths, const char* label, const FileName& name, PathState wanted, const char* note,
              Writer& out) {
  HostPathView view;
  paths.Look(name.text, &view);
  out.Text(label);
  // Unsigned, so a label must not be longer than 12; the longest passed in, CONFIG.PRO, leaves two
  // blanks.
  out.Blanks(12 - Length(label));
  out.Shown(name.text);
  out.Text(note);
  out.EndLine();
  out.Blanks(12);
  out.Text("-> ");
  out.Shown(reinterpret_cast<const uint8_t*>(view.host), view.host_length);
  out.Text(view.state == PathState::kFile     ? ": a file"
           : view.state == PathState::kFolder ? ": a folder"
           : view.state == PathState::kOther  ? ": neither a file nor a folder"
                                              : ": missing");
  out.EndLine();
  return view.state == wanted;
}

// Where HOME came from and whether each file a run needs is there: 0 when
// they all are, 1 when not.
PHONEQRY_OWN_FRAME int Paths(Files& files, HostPaths& paths, const BbsHome& found, Writer& out) {
  // Without a home there is no path to build, so nothing further is looked at.
  if (found.length == 0) {
    out.Text("HOME        none: give HOME, or set PROBOARD or PB");
    out.EndLine();
    return 1;
  }
  // CloseHome works on the home it is given and found is const, so it gets a copy.
  BbsHome home = found;
  CloseHome(&home);
  const char* source = home.source == HomeSource::kArgument   ? " (from the argument)"
                       : home.source == HomeSource::kProboard ? " (from PROBOARD)"
                                                              : " (from PB)";
  FileName name;
  JoinFileName(home.text, home.length, "", &name);
  bool good = ShowPath(paths, "HOME", name, PathState::kFolder, source, out);
  JoinFileName(home.text, home.length, "CONFIG.PRO", &name);
  // ShowPath stands before the && so that its lines are printed even after an earlier path was
  // found wanting.
  good = ShowPath(paths, "CONFIG.PRO", name, PathState::kFile, "", out) && good;
  UserFileDir dir;
  Failure failure = ReadUserFileDir(files, home.text, home.length, &dir);
  // The directory of USERS.BBS is known only from CONFIG.PRO, so when that fails there is no path
  // to show and the result is 1.
  if (failure.error) {
    out.Text("USERS.BBS   unknown: CONFIG.PRO cannot be read (");
    out.Text(DosErrorText(failure.error));
    out.Text(", error ");
    out.Decimal(static_cast<uint64_t>(failure.error));
    out.Put(')');
    out.EndLine();
    good = false;
  } else {
    JoinFileName(dir.text, dir.length, "USERS.BBS", &name);
    good = ShowPath(paths, "USERS.BBS", name, PathState::kFile, " (the user-file directory in CONFIG.PRO)", out) &&
           good;
  }
  // PHONE.IDX itself may be missing (PHONEIDX makes it): its folder is HOME.
  JoinFileName(home.text, home.length, "PHONE.IDX", &name);
  ShowPath(paths, "PHONE.IDX", name, PathState::kFile, "", out);
  return good ? 0 : 1;
}

// USERS.BBS opened from the directory CONFIG.PRO names; 0, or the status of
// a problem told.
PHONEQRY_OWN_FRAME int OpenUsers(Bbs& bbs, const BbsHome& home) {
  UserFileDir dir;
  Failure failure = ReadUserFileDir(bbs.files, home.text, home.length, &dir);
  if (failure.error) {
    FileName config;
    JoinFileName(home.text, home.length, "CONFIG.PRO", &config);
    return bbs.Problem(failure.step == Step::kConfigOpen ? "open" : "read", config, failure.error);
  }
  // Named before the file is opened, so that the message of a failure can show the path.
  JoinFileName(dir.text, dir.length, "USERS.BBS", &bbs.users_name);
  failure = OpenUserFile(bbs.files, dir, &bbs.users);
  if (failure.error) {
    // A null file is how StartAt, AnswerDump and the close in Run know that there are no users.
    bbs.users.file = nullptr;
    return bbs.Problem("open", bbs.users_name, failure.error);
  }
  bbs.records = WholeRecords(bbs.files.Size(bbs.users.file));
  return 0;
}

PHONEQRY_OWN_FRAME bool HasDigits(const char* text) {
  // The text is one word of a tail of at most 127 characters, so its digits fit.
  uint8_t digits[127];
  return DigitsOnly(reinterpret_cast<const uint8_t*>(text), Length(text), digits) != 0;
}

int Run(Files& files, Environment& environment, HostPaths& paths, Writer& out, Writer& err) {
  Words words;
  if (!SplitTail(environment, &words)) return Usage(err, "too many arguments");
  Request request;
  // At most a command, its operand and HOME. Options may stand anywhere among them.
  const char* rest[3];
  size_t rest_count = 0;
  for (size_t k = 0; k < words.count; ++k) {
    const char* w = words.word[k];
    if (Same(w, "--csv")) {
      request.csv = true;
    } else if (Same(w, "--last")) {
      // The || stops before ++k when no word follows; otherwise the count is taken here and the
      // loop does not see it as a word of its own.
      if (k + 1 >= words.count || !Count(words.word[++k], &request.last))
        return Usage(err, "--last needs a count of records");
    } else if (Same(w, "--help") || Same(w, "/?")) {
      out.Text(kUsage);
      // Help ends the run at once with status 0, whatever words come after it.
      return 0;
    } else if (w[0] == '-' && w[1] != '\0') {
      return Usage(err, "unknown option ", w);
    } else if (rest_count == 3) {
      return Usage(err, "too many arguments");
    } else {
      rest[rest_count++] = w;
    }
  }
  if (rest_count == 0) return Usage(err, "no command given");
  request.command = rest[0];
  const char* c = request.command;
  const bool operand = Same(c, "find") || Same(c, "name");
  if (!operand && !Same(c, "dups") && !Same(c, "verify") && !Same(c, "dump") && !Same(c, "paths"))
    return Usage(err, "unknown command ", c);
  // At least one word is present by now, so this can fail only for find and name, and the message
  // needs to choose between just those two.
  if (rest_count < (operand ? 2u : 1u)) return Usage(err, Same(c, "find") ? "find needs a NUMBER" : "name needs a NAME");
  if (rest_count > (operand ? 3u : 2u)) return Usage(err, "too many arguments");
  if (request.last && !operand && !Same(c, "dups")) return Usage(err, "--last is for find, name and dups");
  if (operand) request.operand = rest[1];
  if (rest_count > (operand ? 2u : 1u)) request.home = rest[rest_count - 1];
  // Without digits the wanted number would be empty and could match users who have no phone.
  if (Same(c, "find") && !HasDigits(request.operand)) return Usage(err, "the NUMBER has no digits: ", request.operand);

  HomeEnvironment home_environment(environment, request.home);
  BbsHome home;
  HomeFromEnvironment(home_environment, &home);
  // Comes before the test for an empty home because Paths reports that itself, and before anything
  // is opened because a missing file is part of its answer.
  if (Same(c, "paths")) return Paths(files, paths, home, out);
  if (home.length == 0) return Usage(err, "no BBS home directory: give HOME, or set PROBOARD or PB");
  CloseHome(&home);
  // The user file starts out null and the record count 0, so the later tests and the close are
  // valid even when OpenUsers is never reached.
  Bbs bbs{files, err, {}, {}, {}, {}, {nullptr}, 0};
  JoinFileName(home.text, home.length, "", &bbs.home_name);
  JoinFileName(home.text, home.length, "PHONE.IDX", &bbs.index_name);
  IndexDamage damage;
  DosError error = OpenIndexReader(files, bbs.index_name.text, &bbs.index, &damage);
  int status = 0;
  if (error) {
    // A file left in the reader means that opening worked and reading failed.
    status = bbs.Problem(bbs.index.file ? "read" : "open", bbs.index_name, error);
  } else if (damage != IndexDamage::kNone) {
    err.Text("phoneidx-query: ");
    err.Shown(bbs.index_name.text);
    err.Text(damage == IndexDamage::kLength ? " is damaged: its length, " : " is damaged: it does not begin with the signature 30 00 00 FA");
    if (damage == IndexDamage::kLength) {
      err.Decimal(bbs.index.size);
      err.Text(" bytes, is not 4 + 12 bytes for each user");
    }
    err.EndLine();
    status = kTrouble;
  } else {
    // OpenUsers has already told any problem. A dump that goes on without users returns its own
    // status, not this one.
    const int users_status = OpenUsers(bbs, home);
    // dump shows the index alone when USERS.BBS cannot be read.
    if (users_status && !Same(c, "dump")) status = users_status;
    else status = Answer(request, bbs, out, err);
  }
  // Both closes stand after every branch above, so an error, damage or an answer all pass through
  // them.
  CloseIndexReader(files, &bbs.index);
  if (bbs.users.file) CloseUserFile(files, bbs.users);
  return status;
}

}  // namespace

int RunDosQuery(Files& files, Environment& environment, HostPaths& paths, TextSink& out, TextSink& err) {
  Writer out_writer(out), err_writer(err);
  const int status = Run(files, environment, paths, out_writer, err_writer);
  // Left to the destructors, the writers would flush in reverse order, err first. Flushing here
  // sends what remains of the answer before what remains of the messages.
  out_writer.Flush();
  err_writer.Flush();
  return status;
}

}  // namespace phoneidx
