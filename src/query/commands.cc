#include "query/commands.h"

#include <algorithm>
#include <map>
#include <vector>

#include "bbs_files/bbs_files.h"
#include "bbs_home/bbs_home.h"
#include "phone_index/index_file.h"
#include "query/table.h"
#include "text/file_name.h"

namespace phoneidx {
namespace {

const char* const kKeyNames[] = {"name key", "Phone2 key", "Phone1 key"};
const int kTrouble = 2;

uint32_t KeyAt(const IndexEntry& entry, int which) {
  return which == 0 ? entry.NameKey : which == 1 ? entry.Phone2Key : entry.Phone1Key;
}

int Trouble(const LoadError& error, Output& output) {
  output.err << "phoneidx-query: " << error.message << "\n";
  return kTrouble;
}

// Answers are only as good as the index: say so when it is not current.
bool WarnIfStale(BbsReader& bbs, Output& output, LoadError* error) {
  Freshness freshness = CompareIndex(bbs);
  *error = freshness.error;
  if (!freshness.error.failed && !freshness.current)
    output.err << "phoneidx-query: warning: PHONE.IDX is stale (" << freshness.difference
               << "); run phoneidx to rebuild it\n";
  return !freshness.error.failed;
}

uint64_t FirstOfLast(const BbsReader& bbs, uint64_t last) {
  return last == 0 || last >= bbs.common() ? 0 : bbs.common() - last;
}

std::vector<std::string> UserCells(const BbsReader& bbs, const UserRow& user) {
  return {std::to_string(user.record), bbs.Show(user.name), bbs.Show(user.phone1), bbs.Show(user.phone2)};
}

Table UserTable(bool csv, const char* first_heading = nullptr) {
  std::vector<std::string> headings;
  std::vector<bool> right;
  if (first_heading) {
    headings.push_back(first_heading);
    right.push_back(false);
  }
  for (const char* h : {"Record", "Name", "Phone1", "Phone2"}) headings.push_back(h);
  right.push_back(true);
  return Table(headings, right, csv);
}

// Entries and records `first` on, side by side; `match` picks the users shown.
int ListMatching(BbsReader& bbs, uint64_t first, bool (*match)(const IndexEntry&, const UserRow&, const void*),
                 const void* wanted, const std::string& none, Output& output) {
  Table table = UserTable(output.csv);
  LoadError error = table.Print(output.out, [&](Table& t) {
    LoadError e = bbs.StartAt(first);
    for (uint64_t k = first; !e.failed && k < bbs.common(); ++k) {
      IndexEntry entry;
      UserRecord record;
      if ((e = bbs.NextEntry(&entry)).failed || (e = bbs.NextRecord(&record)).failed) break;
      UserRow user = RowOf(k + 1, record);
      if (match(entry, user, wanted)) t.Row(UserCells(bbs, user));
    }
    return e;
  });
  if (error.failed) return Trouble(error, output);
  if (table.rows() == 0 && !output.csv) output.err << "phoneidx-query: " << none << "\n";
  return table.rows() == 0 ? 1 : 0;
}

// Digits or an upper-cased name, and its key.
struct Wanted {
  std::string text;
  uint32_t key;
};

bool HasNumber(const IndexEntry& entry, const UserRow& user, const void* wanted) {
  const Wanted& w = *static_cast<const Wanted*>(wanted);
  if (entry.Phone1Key != w.key && entry.Phone2Key != w.key) return false;
  // The same key from other digits is a collision, not a match.
  return DigitsOf(user.phone1) == w.text || DigitsOf(user.phone2) == w.text;
}

bool HasName(const IndexEntry& entry, const UserRow& user, const void* wanted) {
  const Wanted& w = *static_cast<const Wanted*>(wanted);
  return entry.NameKey == w.key && UpperOf(user.name) == w.text;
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
bool ShowPath(HostPaths& paths, const char* label, const std::string& dos_name, PathState wanted,
              const std::string& note, Output& output, PathState* seen = nullptr) {
  HostPathView view;
  paths.Look(dos_name.c_str(), &view);
  if (seen) *seen = view.state;
  std::string label_text(label);
  label_text.resize(12, ' ');
  output.out << label_text << Shown(dos_name, output.charset) << note << "\n" << std::string(12, ' ');
  const std::string variable(view.variable, view.variable_length);
  if (view.state == PathState::kNotMapped) {
    output.out << "not mapped: set " << variable << " to the folder that stands for drive "
               << static_cast<char>(variable.empty() ? '?' : variable.back()) << ":\n";
    return false;
  }
  output.out << "-> " << Shown(std::string(view.host, view.host_length), output.charset);
  if (!variable.empty()) output.out << " (" << variable << ")";
  const char* state = view.state == PathState::kFile     ? "a file"
                      : view.state == PathState::kFolder ? "a folder"
                      : view.state == PathState::kOther  ? "neither a file nor a folder"
                                                         : "missing";
  output.out << ": " << state << "\n";
  return view.state == wanted;
}

}  // namespace

Freshness CompareIndex(BbsReader& bbs) {
  Freshness freshness{true, "", bbs.StartAt(0)};
  for (uint64_t k = 0; !freshness.error.failed && k < bbs.common(); ++k) {
    IndexEntry stored;
    UserRecord record;
    if ((freshness.error = bbs.NextEntry(&stored)).failed || (freshness.error = bbs.NextRecord(&record)).failed) break;
    const IndexEntry now = DeriveEntry(record);
    for (int which = 0; which < 3; ++which) {
      if (KeyAt(stored, which) != KeyAt(now, which)) {
        freshness.current = false;
        freshness.difference = "record " + std::to_string(k + 1) + " differs first: its " + kKeyNames[which] + " is " +
                               Hex8(KeyAt(stored, which)) + " in PHONE.IDX but " + Hex8(KeyAt(now, which)) +
                               " for USERS.BBS now";
        return freshness;
      }
    }
  }
  if (!freshness.error.failed && bbs.entries() != bbs.records()) {
    freshness.current = false;
    freshness.difference = "the record count changed: PHONE.IDX holds " + std::to_string(bbs.entries()) +
                           " entries, USERS.BBS has " + std::to_string(bbs.records()) + " records";
  }
  return freshness;
}

int FindNumber(BbsReader& bbs, const std::string& digits, uint64_t last, Output& output) {
  LoadError error;
  if (!WarnIfStale(bbs, output, &error)) return Trouble(error, output);
  const Wanted wanted{digits, KeyOf(digits)};
  return ListMatching(bbs, FirstOfLast(bbs, last), HasNumber, &wanted,
                      "no user has the phone number " + digits, output);
}

int FindName(BbsReader& bbs, const std::string& name, uint64_t last, Output& output) {
  LoadError error;
  if (!WarnIfStale(bbs, output, &error)) return Trouble(error, output);
  const std::string upper = UpperOf(name);
  const Wanted wanted{upper, KeyOf(upper)};
  return ListMatching(bbs, FirstOfLast(bbs, last), HasName, &wanted, "no user is named " + bbs.Show(name), output);
}

int ListDuplicates(BbsReader& bbs, uint64_t last, Output& output) {
  LoadError error;
  if (!WarnIfStale(bbs, output, &error)) return Trouble(error, output);
  const uint64_t first = FirstOfLast(bbs, last);
  if (bbs.common() - first > kMostRecordsForDups) {
    output.err << "phoneidx-query: dups looks at no more than " << kMostRecordsForDups << " records at once, and "
               << bbs.common() - first << " are asked for; give --last N\n";
    return kTrouble;
  }
  const uint32_t no_digits = KeyOf("");
  // The phone keys of the index first: only a key that two records share
  // can make a group, so only those records' digits are looked at.
  std::vector<uint32_t> keys;
  error = bbs.StartAt(first);
  for (uint64_t k = first; !error.failed && k < bbs.common(); ++k) {
    IndexEntry entry;
    if ((error = bbs.NextEntry(&entry)).failed) break;
    if (entry.Phone1Key != no_digits) keys.push_back(entry.Phone1Key);
    if (entry.Phone2Key != no_digits && entry.Phone2Key != entry.Phone1Key) keys.push_back(entry.Phone2Key);
  }
  if (error.failed) return Trouble(error, output);
  std::sort(keys.begin(), keys.end());
  std::vector<uint32_t> shared;
  for (size_t k = 1; k < keys.size(); ++k)
    if (keys[k] == keys[k - 1] && (shared.empty() || shared.back() != keys[k])) shared.push_back(keys[k]);
  std::vector<uint32_t>().swap(keys);
  auto is_shared = [&](uint32_t key) { return std::binary_search(shared.begin(), shared.end(), key); };

  // Then split by the actual digits, so that a collision never joins two
  // numbers; a record's digits count only under a key the index gives it.
  std::map<std::string, std::vector<uint64_t>> groups;
  error = bbs.StartAt(first);
  for (uint64_t k = first; !error.failed && k < bbs.common(); ++k) {
    IndexEntry entry;
    UserRecord record;
    if ((error = bbs.NextEntry(&entry)).failed || (error = bbs.NextRecord(&record)).failed) break;
    if (!is_shared(entry.Phone1Key) && !is_shared(entry.Phone2Key)) continue;
    const UserRow user = RowOf(k + 1, record);
    for (const std::string* phone : {&user.phone1, &user.phone2}) {
      const std::string digits = DigitsOf(*phone);
      const uint32_t key = KeyOf(digits);
      if (digits.empty() || !is_shared(key) || (key != entry.Phone1Key && key != entry.Phone2Key)) continue;
      std::vector<uint64_t>& members = groups[digits];
      if (members.empty() || members.back() != k) members.push_back(k);
    }
  }
  if (error.failed) return Trouble(error, output);
  std::vector<std::pair<const std::string*, const std::vector<uint64_t>*>> sorted;
  for (const auto& group : groups)
    if (group.second.size() >= 2) sorted.emplace_back(&group.first, &group.second);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second->size() > b.second->size(); });

  Table table = UserTable(output.csv, "Number");
  error = table.Print(output.out, [&](Table& t) {
    for (const auto& group : sorted) {
      t.Break();
      for (uint64_t k : *group.second) {
        UserRecord record;
        LoadError e = bbs.RecordAt(k, &record);
        if (e.failed) return e;
        std::vector<std::string> cells = UserCells(bbs, RowOf(k + 1, record));
        cells.insert(cells.begin(), *group.first);
        t.Row(cells);
      }
    }
    return LoadError();
  });
  if (error.failed) return Trouble(error, output);
  if (table.rows() == 0 && !output.csv) output.out << "No two users share a phone number.\n";
  return 0;
}

int VerifyIndex(BbsReader& bbs, Output& output) {
  Freshness freshness = CompareIndex(bbs);
  if (freshness.error.failed) return Trouble(freshness.error, output);
  if (freshness.current) {
    output.out << "PHONE.IDX is current: " << bbs.records() << " records.\n";
    return 0;
  }
  output.out << "PHONE.IDX is stale: " << freshness.difference << ".\n";
  return 1;
}

int DumpIndex(BbsReader& bbs, bool with_users, Output& output) {
  std::vector<std::string> headings = {"Record", "Name key", "Phone2 key", "Phone1 key"};
  if (with_users)
    for (const char* h : {"Name", "Phone1", "Phone2"}) headings.push_back(h);
  Table table(headings, {true}, output.csv);
  LoadError error = table.Print(output.out, [&](Table& t) {
    LoadError e = bbs.StartAt(0);
    for (uint64_t k = 0; !e.failed && k < bbs.entries(); ++k) {
      IndexEntry entry;
      if ((e = bbs.NextEntry(&entry)).failed) break;
      std::vector<std::string> cells = {std::to_string(k + 1), Hex8(entry.NameKey), Hex8(entry.Phone2Key),
                                        Hex8(entry.Phone1Key)};
      if (with_users) {
        UserRecord record;
        if ((e = bbs.NextRecord(&record)).failed) break;
        const UserRow user = RowOf(k + 1, record);
        cells.insert(cells.end(), {bbs.Show(user.name), bbs.Show(user.phone1), bbs.Show(user.phone2)});
      }
      t.Row(cells);
    }
    return e;
  });
  if (error.failed) return Trouble(error, output);
  return 0;
}

int ShowPaths(Environment& environment, Files& files, HostPaths& paths, Output& output) {
  BbsHome home;
  HomeFromEnvironment(environment, &home);
  if (home.length == 0) {
    output.out << "HOME        none: give HOME, or set PROBOARD or PB\n";
    return 1;
  }
  if (home.too_long) {
    output.out << "HOME        longer than 255 characters (from " << SourceText(home.source) << ")\n";
    return 1;
  }
  CloseHome(&home);
  const std::string home_text(home.text, home.length);
  bool good = ShowPath(paths, "HOME", home_text, PathState::kFolder,
                       std::string(" (from ") + SourceText(home.source) + ")", output);
  FileName name;
  JoinFileName(home.text, home.length, "CONFIG.PRO", &name);
  PathState config_state;
  const std::string config_name(name.text, name.length);
  good = ShowPath(paths, "CONFIG.PRO", config_name, PathState::kFile, "", output, &config_state) && good;
  UserFileDir dir;
  Failure failure = ReadUserFileDir(files, home.text, home.length, &dir);
  if (failure.error && config_state == PathState::kNotMapped) {
    // The cause is the drive, not CONFIG.PRO: say so rather than an error number.
    output.out << "USERS.BBS   unknown: CONFIG.PRO cannot be read: drive " << Shown(config_name.substr(0, 2), output.charset)
               << " is not mapped\n";
    good = false;
  } else if (failure.error) {
    output.out << "USERS.BBS   unknown: CONFIG.PRO cannot be read (" << DosErrorText(failure.error) << ", error "
               << failure.error << ")\n";
    good = false;
  } else {
    JoinFileName(dir.text, dir.length, "USERS.BBS", &name);
    good = ShowPath(paths, "USERS.BBS", std::string(name.text, name.length), PathState::kFile,
                    " (the user-file directory in CONFIG.PRO)", output) && good;
  }
  JoinFileName(home.text, home.length, "PHONE.IDX", &name);
  // PHONE.IDX itself may be missing (phoneidx makes it): its folder is HOME.
  ShowPath(paths, "PHONE.IDX", std::string(name.text, name.length), PathState::kFile, "", output);
  return good ? 0 : 1;
}

}  // namespace phoneidx
