/*
 * Answers the query tool's questions: finding users by number or name, comparing the index with
 * the user file, dumping the index, and showing where the files are looked for. The two searches
 * fill a Wanted and share one path, which filters entries by key, reads the record behind a
 * fitting key and confirms it by its bytes. That path may run twice, once to measure the columns
 * and once to print. Read failures met through BbsReader are returned as kQueryTrouble without a
 * further message, because the reader has already told them.
 */
#include "query/commands.h"

#include "bbs_files/bbs_files.h"
#include "bbs_home/bbs_home.h"
#include "failure/failure.h"
#include "phone_index/index_file.h"
#include "phone_index/key_checksum.h"
#include "query/table.h"
#include "text/file_name.h"

namespace phoneidx {
namespace {

const char* const kKeyNames[] = {"name key", "Phone2 key", "Phone1 key"};
const char* const kUserHeadings[] = {"Record", "Name", "Phone1", "Phone2"};
const char* const kDumpHeadings[] = {"Record", "Name key", "Phone2 key", "Phone1 key", "Name", "Phone1", "Phone2"};

// `which` numbers the keys in the order of kKeyNames and of the key columns in kDumpHeadings, so a
// change of order has to be made in all three places.
uint32_t KeyAt(const IndexEntry& entry, int which) {
  return which == 0 ? entry.NameKey : which == 1 ? entry.Phone2Key : entry.Phone1Key;
}

Cell FieldCell(const Field& field) { return BytesCell(field.bytes, field.length); }

void UserCells(uint64_t k, const UserRecord& record, Cell* cells) {
  cells[0] = NumberCell(k + 1);
  cells[1] = FieldCell(Name(record));
  cells[2] = FieldCell(Phone1(record));
  cells[3] = FieldCell(Phone2(record));
}

// What find and name look for: the bytes a field must become, and their key.
struct Wanted {
  const uint8_t* bytes;
  size_t length;
  uint32_t key;
  bool by_name;
};

bool Matches(const Wanted& wanted, const UserRecord& record) {
  uint8_t text[255];
  if (wanted.by_name) {
    const Field name = Name(record);
    // The second argument fills `text` and gives its length. Arguments are evaluated before
    // SameBytes starts, so the comparison sees the finished bytes.
    return SameBytes(text, UpperCaseAscii(name.bytes, name.length, text), wanted.bytes, wanted.length);
  }
  // The same key from other digits is a collision, not a match.
  return SameBytes(text, DigitsOf(Phone1(record), text), wanted.bytes, wanted.length) ||
         SameBytes(text, DigitsOf(Phone2(record), text), wanted.bytes, wanted.length);
}

bool Candidate(const Wanted& wanted, const IndexEntry& entry) {
  return wanted.by_name ? entry.NameKey == wanted.key : entry.Phone1Key == wanted.key || entry.Phone2Key == wanted.key;
}

// The rows of find and name: entries from `first` on, a record read only
// for an entry with the key.
bool MatchingRows(BbsReader& bbs, const Wanted& wanted, uint64_t first, Table& table) {
  // Stops at the end of the shorter file, since entry k is paired with record k and a surplus on
  // one side has no partner.
  for (uint64_t k = first; k < bbs.common(); ++k) {
    IndexEntry entry;
    if (!bbs.Entry(k, &entry)) return false;
    if (!Candidate(wanted, entry)) continue;
    const UserRecord* record = bbs.Record(k);
    if (!record) return false;
    if (!Matches(wanted, *record)) continue;
    Cell cells[4];
    UserCells(k, *record, cells);
    table.Row(cells);
  }
  return true;
}

int ListMatching(BbsReader& bbs, const Wanted& wanted, Answer& answer, bool* none) {
  Table table(answer.out, bbs.charset(), answer.csv, kUserHeadings, 4, 1u);
  table.Measure();
  // On trouble `*none` is left as the caller set it, which FindNumber and FindName each allow for.
  if (table.measuring() && !MatchingRows(bbs, wanted, answer.first, table)) return kQueryTrouble;
  // A measured search that found no rows need not be repeated. When nothing was measured, it is
  // not yet known whether there are rows, so the walk below must run.
  const bool any = !table.measuring() || table.rows() > 0;
  table.Print();
  if (any && !MatchingRows(bbs, wanted, answer.first, table)) return kQueryTrouble;
  *none = table.rows() == 0;
  return *none ? 1 : 0;
}

const char* SourceText(HomeSource source) {
  switch (source) {
    case HomeSource::kArgument: return "the argument";
    case HomeSource::kProboard: return "PROBOARD";
    case HomeSource::kPb: return "PB";
    default: return "nowhere";
  }
}

// One name as stored and as opened here; true when it is of the kind wanted.
// `seen`, when given, gets what the name was found to be.
bool ShowPath(HostPaths& paths, const char* label, const char* dos_name, PathState wanted, const char* note,
              const char* source, Charset charset, Writer& out, PathState* seen = nullptr) {
  static HostPathView view;  // 1 KiB: not on PHONEQRY.COM's small stack
  paths.Look(dos_name, &view);
  if (seen) *seen = view.state;
  // Pads the label to column 12, where the second line starts too: CONFIG.PRO has 10 characters
  // and gets 2 blanks. A label must not be longer than 12.
  out.Text(label).Blanks(12 - TextLength(label));
  out.Shown(dos_name, charset).Text(note);
  if (source) out.Text(" (from ").Text(source).Text(")");
  out.EndLine();
  out.Blanks(12);
  const char* variable = view.variable;
  const size_t variable_length = view.variable_length;
  // Terminated because Text is given no length. A name that fills the array loses its last
  // character to the terminator, which keeps the write inside the array.
  view.variable[variable_length < sizeof view.variable ? variable_length : sizeof view.variable - 1] = '\0';
  if (view.state == PathState::kNotMapped) {
    out.Text("not mapped: set ").Text(variable).Text(" to the folder that stands for drive ");
    out.Put(variable_length ? variable[variable_length - 1] : '?');
    out.Text(":").EndLine();
    return false;
  }
  out.Text("-> ").Shown(reinterpret_cast<const uint8_t*>(view.host), view.host_length, charset);
  if (variable_length) out.Text(" (").Text(variable).Text(")");
  const char* state = view.state == PathState::kFile     ? "a file"
                      : view.state == PathState::kFolder ? "a folder"
                      : view.state == PathState::kOther  ? "neither a file nor a folder"
                                                         : "missing";
  out.Text(": ").Text(state).EndLine();
  return view.state == wanted;
}

}  // namespace

// With 100 records in common, a `last` of 10 gives 90, so records 90 to 99 (from 0) are looked at.
// A `last` of 100 or more gives 0, which also keeps the subtraction from wrapping.
uint64_t FirstOfLast(const BbsReader& bbs, uint64_t last) {
  return last == 0 || last >= bbs.common() ? 0 : bbs.common() - last;
}

int CompareIndex(BbsReader& bbs, Writer& to, bool as_warning) {
  // Keys are compared before the counts, so a changed record is named even when the files also
  // differ in length. The count test is reached only when the shared records agree: 5 matching
  // entries against 6 records are then stale for their count.
  for (uint64_t k = 0; k < bbs.common(); ++k) {
    IndexEntry stored;
    if (!bbs.Entry(k, &stored)) return kQueryTrouble;
    const UserRecord* record = bbs.Record(k);
    if (!record) return kQueryTrouble;
    const IndexEntry now = DeriveEntry(*record);
    for (int which = 0; which < 3; ++which) {
      if (KeyAt(stored, which) == KeyAt(now, which)) continue;
      to.Text(as_warning ? "phoneidx-query: warning: PHONE.IDX is stale (" : "PHONE.IDX is stale: ");
      to.Text("record ").Decimal(k + 1).Text(" differs first: its ").Text(kKeyNames[which]).Text(" is ");
      to.Hex8(KeyAt(stored, which)).Text(" in PHONE.IDX but ").Hex8(KeyAt(now, which)).Text(" for USERS.BBS now");
      to.Text(as_warning ? "); run phoneidx to rebuild it" : ".").EndLine();
      return 1;
    }
  }
  if (bbs.entries() != bbs.records()) {
    to.Text(as_warning ? "phoneidx-query: warning: PHONE.IDX is stale (" : "PHONE.IDX is stale: ");
    to.Text("the record count changed: PHONE.IDX holds ").Decimal(bbs.entries()).Text(" entries, USERS.BBS has ");
    to.Decimal(bbs.records()).Text(" records").Text(as_warning ? "); run phoneidx to rebuild it" : ".").EndLine();
    return 1;
  }
  return 0;
}

int FindNumber(BbsReader& bbs, const uint8_t* digits, size_t length, Answer& answer, Writer& err) {
  const Wanted wanted{digits, length, KeyChecksum(digits, length), false};
  // Starts false, so that a read failure in ListMatching, which leaves it alone, does not end in a
  // claim that nobody has the number.
  bool none = false;
  const int status = ListMatching(bbs, wanted, answer, &none);
  if (none && !answer.csv) {
    err.Text("phoneidx-query: no user has the phone number ");
    err.Write(reinterpret_cast<const char*>(digits), length);
    err.EndLine();
  }
  return status;
}

int FindName(BbsReader& bbs, const uint8_t* name, size_t length, const char* typed, Answer& answer, Writer& err) {
  uint8_t upper[255];
  // A name longer than a field, or with a character the charset lacks
  // (length 0 here), is nobody's.
  const bool possible = name != nullptr && length <= sizeof upper;
  // These values stand for a name that cannot be in the file, for which no search is run.
  bool none = true;
  int status = 1;
  if (possible) {
    const size_t n = UpperCaseAscii(name, length, upper);
    const Wanted wanted{upper, n, KeyChecksum(upper, n), true};
    status = ListMatching(bbs, wanted, answer, &none);
  } else if (answer.csv) {
    Table table(answer.out, bbs.charset(), true, kUserHeadings, 4, 1u);
    table.Print();
  }
  // `none` is still true after a read failure, so the status is tested as well; otherwise a file
  // that could not be read would be told as a missing user.
  if (status != kQueryTrouble && none && !answer.csv) {
    // As it was looked for: stored in the charset, or as typed when it
    // could not be.
    err.Text("phoneidx-query: no user is named ");
    if (possible) err.Shown(name, length, bbs.charset());
    else err.Typed(typed);
    err.EndLine();
  }
  return status;
}

int DumpIndex(BbsReader& bbs, bool with_users, Answer& answer) {
  // Sized before the first row from what is known: the entry count, the
  // keys' eight digits, and the fields' room in a ProBoard record.
  const size_t widths[7] = {DecimalWidth(bbs.entries()), 8, 8, 8, 35, 15, 15};
  Table table(answer.out, bbs.charset(), answer.csv, kDumpHeadings, with_users ? 7 : 4, 1u);
  // Fixed widths replace the measuring pass, so one walk over the index is enough.
  table.FixWidths(widths);
  char keys[3][9];
  for (uint64_t k = 0; k < bbs.entries(); ++k) {
    IndexEntry entry;
    if (!bbs.Entry(k, &entry)) return kQueryTrouble;
    Cell cells[7] = {NumberCell(k + 1)};
    for (int which = 0; which < 3; ++which) {
      const char kHex[] = "0123456789ABCDEF";
      const uint32_t value = KeyAt(entry, which);
      // Takes the top four bits first: for 0x1A2B3C4D, d = 0 shifts by 28 and gives 1, and d = 7
      // shifts by 0 and gives D.
      for (int d = 0; d < 8; ++d) keys[which][d] = kHex[(value >> (28 - 4 * d)) & 0xF];
      keys[which][8] = '\0';
      cells[1 + which] = TextCell(keys[which]);
    }
    if (with_users) {
      const UserRecord* record = bbs.Record(k);
      if (!record) return kQueryTrouble;
      Cell user[4];
      UserCells(k, *record, user);
      // user[0] is skipped, as cells[0] already has the record number; the three fields land in
      // cells 4 to 6.
      for (int c = 1; c < 4; ++c) cells[3 + c] = user[c];
    }
    table.Row(cells);
  }
  return 0;
}

int ShowPaths(Environment& environment, Files& files, HostPaths& paths, Charset charset, Writer& out) {
  BbsHome home;
  HomeFromEnvironment(environment, &home);
  if (home.length == 0) {
    out.Text("HOME        none: give HOME, or set PROBOARD or PB").EndLine();
    return 1;
  }
  if (home.too_long) {
    out.Text("HOME        longer than 255 characters (from ").Text(SourceText(home.source)).Text(")").EndLine();
    return 1;
  }
  CloseHome(&home);
  FileName name;
  JoinFileName(home.text, home.length, "", &name);
  bool good = ShowPath(paths, "HOME", name.text, PathState::kFolder, "", SourceText(home.source), charset, out);
  JoinFileName(home.text, home.length, "CONFIG.PRO", &name);
  PathState config_state = PathState::kMissing;
  // `good` is tested after the call so that this path is shown even when HOME was not a folder;
  // put first, a false value would skip the call.
  good = ShowPath(paths, "CONFIG.PRO", name.text, PathState::kFile, "", nullptr, charset, out, &config_state) && good;
  UserFileDir dir;
  Failure failure = ReadUserFileDir(files, home.text, home.length, &dir);
  if (failure.error && config_state == PathState::kNotMapped) {
    // The cause is the drive, not CONFIG.PRO: say so rather than an error number.
    out.Text("USERS.BBS   unknown: CONFIG.PRO cannot be read: drive ");
    // `name` still holds the CONFIG.PRO path here, and its first two characters are shown as the
    // drive.
    out.Shown(reinterpret_cast<const uint8_t*>(name.text), 2, charset).Text(" is not mapped").EndLine();
    good = false;
  } else if (failure.error) {
    out.Text("USERS.BBS   unknown: CONFIG.PRO cannot be read (").Text(DosErrorText(failure.error));
    out.Text(", error ").Decimal(static_cast<uint64_t>(failure.error)).Text(")").EndLine();
    good = false;
  } else {
    JoinFileName(dir.text, dir.length, "USERS.BBS", &name);
    good = ShowPath(paths, "USERS.BBS", name.text, PathState::kFile, " (the user-file directory in CONFIG.PRO)",
                    nullptr, charset, out) &&
           good;
  }
  // PHONE.IDX itself may be missing (phoneidx makes it): its folder is HOME.
  JoinFileName(home.text, home.length, "PHONE.IDX", &name);
  ShowPath(paths, "PHONE.IDX", name.text, PathState::kFile, "", nullptr, charset, out);
  return good ? 0 : 1;
}

}  // namespace phoneidx
