#include "query/commands.h"

#include <algorithm>
#include <map>
#include <vector>

#include "query/table.h"

namespace phoneidx {
namespace {

const char* const kKeyNames[] = {"name key", "Phone2 key", "Phone1 key"};

uint32_t KeyAt(const IndexEntry& entry, int which) {
  return which == 0 ? entry.NameKey : which == 1 ? entry.Phone2Key : entry.Phone1Key;
}

// Answers are only as good as the index: say so when it is not current.
void WarnIfStale(const Snapshot& snapshot, Output& output) {
  Freshness freshness = CompareIndex(snapshot);
  if (!freshness.current)
    output.err << "phoneidx-query: warning: PHONE.IDX is stale (" << freshness.difference
               << "); run phoneidx to rebuild it\n";
}

size_t CommonCount(const Snapshot& snapshot) { return std::min(snapshot.index.size(), snapshot.users.size()); }

Table UserTable(const std::string& first_heading = "") {
  std::vector<std::string> headings;
  std::vector<bool> right;
  if (!first_heading.empty()) {
    headings.push_back(first_heading);
    right.push_back(false);
  }
  for (const char* h : {"Record", "Name", "Phone1", "Phone2"}) headings.push_back(h);
  right.push_back(true);
  return Table(headings, right);
}

std::vector<std::string> UserCells(const UserRow& user) {
  return {std::to_string(user.record), user.name, user.phone1, user.phone2};
}

}  // namespace

Freshness CompareIndex(const Snapshot& snapshot) {
  const size_t common = CommonCount(snapshot);
  for (size_t k = 0; k < common; ++k) {
    for (int which = 0; which < 3; ++which) {
      uint32_t stored = KeyAt(snapshot.index[k], which);
      uint32_t now = KeyAt(snapshot.users[k].keys, which);
      if (stored != now)
        return {false, "record " + std::to_string(k + 1) + " differs first: its " + kKeyNames[which] + " is " +
                           Hex8(stored) + " in PHONE.IDX but " + Hex8(now) + " for USERS.BBS now"};
    }
  }
  if (snapshot.index.size() != snapshot.users.size())
    return {false, "the record count changed: PHONE.IDX holds " + std::to_string(snapshot.index.size()) +
                       " entries, USERS.BBS has " + std::to_string(snapshot.users.size()) + " records"};
  return {true, ""};
}

int FindNumber(const Snapshot& snapshot, const std::string& digits, Output& output) {
  WarnIfStale(snapshot, output);
  const uint32_t key = KeyOf(digits);
  Table table = UserTable();
  for (size_t k = 0; k < CommonCount(snapshot); ++k) {
    const IndexEntry& entry = snapshot.index[k];
    if (entry.Phone1Key != key && entry.Phone2Key != key) continue;
    const UserRow& user = snapshot.users[k];
    // The same key from other digits is a collision, not a match.
    if (DigitsOf(user.phone1) != digits && DigitsOf(user.phone2) != digits) continue;
    table.Add(UserCells(user));
  }
  if (table.empty() && !output.csv) {
    output.err << "phoneidx-query: no user has the phone number " << digits << "\n";
    return 1;
  }
  table.Print(output.out, output.csv);
  return table.empty() ? 1 : 0;
}

int ListDuplicates(const Snapshot& snapshot, Output& output) {
  WarnIfStale(snapshot, output);
  const uint32_t no_digits = KeyOf("");
  // Users by key from the index, then split by their actual digits, so that a
  // collision never joins two numbers.
  std::map<uint32_t, std::vector<size_t>> by_key;
  for (size_t k = 0; k < CommonCount(snapshot); ++k) {
    const IndexEntry& entry = snapshot.index[k];
    if (entry.Phone1Key != no_digits) by_key[entry.Phone1Key].push_back(k);
    if (entry.Phone2Key != no_digits && entry.Phone2Key != entry.Phone1Key) by_key[entry.Phone2Key].push_back(k);
  }
  std::map<std::string, std::vector<size_t>> groups;
  for (const auto& candidates : by_key) {
    if (candidates.second.size() < 2) continue;
    for (size_t k : candidates.second) {
      const UserRow& user = snapshot.users[k];
      for (const std::string& phone : {user.phone1, user.phone2}) {
        std::string digits = DigitsOf(phone);
        if (digits.empty() || KeyOf(digits) != candidates.first) continue;
        std::vector<size_t>& members = groups[digits];
        if (members.empty() || members.back() != k) members.push_back(k);
      }
    }
  }
  std::vector<std::pair<std::string, std::vector<size_t>>> sorted;
  for (auto& group : groups)
    if (group.second.size() >= 2) sorted.push_back(group);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  Table table = UserTable("Number");
  for (const auto& group : sorted) {
    table.Break();
    for (size_t k : group.second) {
      std::vector<std::string> cells = UserCells(snapshot.users[k]);
      cells.insert(cells.begin(), group.first);
      table.Add(cells);
    }
  }
  if (table.empty() && !output.csv) {
    output.out << "No two users share a phone number.\n";
    return 0;
  }
  table.Print(output.out, output.csv);
  return 0;
}

int VerifyIndex(const Snapshot& snapshot, Output& output) {
  Freshness freshness = CompareIndex(snapshot);
  if (freshness.current) {
    output.out << "PHONE.IDX is current: " << snapshot.users.size() << " records.\n";
    return 0;
  }
  output.out << "PHONE.IDX is stale: " << freshness.difference << ".\n";
  return 1;
}

int DumpIndex(const Snapshot& snapshot, bool with_users, Output& output) {
  std::vector<std::string> headings = {"Record", "Name key", "Phone2 key", "Phone1 key"};
  if (with_users)
    for (const char* h : {"Name", "Phone1", "Phone2"}) headings.push_back(h);
  Table table(headings, {true});
  for (size_t k = 0; k < snapshot.index.size(); ++k) {
    const IndexEntry& e = snapshot.index[k];
    std::vector<std::string> cells = {std::to_string(k + 1), Hex8(e.NameKey), Hex8(e.Phone2Key), Hex8(e.Phone1Key)};
    if (with_users) {
      const UserRow& user = snapshot.users[k];
      cells.insert(cells.end(), {user.name, user.phone1, user.phone2});
    }
    table.Add(cells);
  }
  table.Print(output.out, output.csv);
  return 0;
}

}  // namespace phoneidx
