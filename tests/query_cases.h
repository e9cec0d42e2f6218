// The fixtures and answers that phoneidx-query gives alike on every host:
// POSIX, Windows (under Wine) and DOS (PHONEQRY.COM under DOSBox, whose
// lines end in CR LF). Names here are ASCII, so the bytes are the same.
#ifndef PHONEIDX_TESTS_QUERY_CASES_H
#define PHONEIDX_TESTS_QUERY_CASES_H

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fixture_bbs.h"

namespace query_cases {

using fixture_bbs::User;

// 6709514699 and 0590221511 have the same key: a collision.
inline const std::vector<User> kUsers = {
    {"Ada", "(071) 555-0101", "071 555 0102"},
    {"Bob", "0715550101", ""},
    {"Cy", "6709514699", ""},
    {"Di", "", "0590221511"},
    {"Ed", "no digits", "--"},
    {"Flo", "071-555-0102", "071-555-0102"},
    {"Gus", "", "071/555/0102"},
    {"Evil\x1B[2J", "0715550199", "0715550101"},
};

struct Case {
  const char* what;
  std::vector<std::string> args;  // HOME follows
  int status;
  std::string out;  // with LF line ends
};

inline const std::vector<Case> kCases = {
    {"find, punctuation", {"--csv", "find", "(071)555-0101"}, 0,
     "record,name,phone1,phone2\n1,Ada,(071) 555-0101,071 555 0102\n2,Bob,0715550101,\n"
     "8,Evil\\x1B[2J,0715550199,0715550101\n"},
    {"find, not the collision", {"--csv", "find", "6709514699"}, 0, "record,name,phone1,phone2\n3,Cy,6709514699,\n"},
    {"find, the other side of it", {"--csv", "find", "0590-221-511"}, 0,
     "record,name,phone1,phone2\n4,Di,,0590221511\n"},
    {"find, none", {"--csv", "find", "999"}, 1, "record,name,phone1,phone2\n"},
    {"find, a table", {"find", "071-555-0102"}, 0,
     "Record  Name  Phone1          Phone2\n"
     "     1  Ada   (071) 555-0101  071 555 0102\n"
     "     6  Flo   071-555-0102    071-555-0102\n"
     "     7  Gus                   071/555/0102\n"},
    {"find, the last two", {"--csv", "--last", "2", "find", "0715550101"}, 0,
     "record,name,phone1,phone2\n8,Evil\\x1B[2J,0715550199,0715550101\n"},
    {"name, any case of a to z", {"name", "fLO"}, 0,
     "Record  Name  Phone1        Phone2\n"
     "     6  Flo   071-555-0102  071-555-0102\n"},
    {"name, none", {"--csv", "name", "Eve"}, 1, "record,name,phone1,phone2\n"},
    {"dups", {"dups"}, 0,
     "Number      Record  Name         Phone1          Phone2\n"
     "0715550101       1  Ada          (071) 555-0101  071 555 0102\n"
     "0715550101       2  Bob          0715550101\n"
     "0715550101       8  Evil\\x1B[2J  0715550199      0715550101\n"
     "\n"
     "0715550102       1  Ada          (071) 555-0101  071 555 0102\n"
     "0715550102       6  Flo          071-555-0102    071-555-0102\n"
     "0715550102       7  Gus                          071/555/0102\n"},
    {"dups, CSV of the last three", {"--csv", "--last", "3", "dups"}, 0,
     "number,record,name,phone1,phone2\n"
     "0715550102,6,Flo,071-555-0102,071-555-0102\n"
     "0715550102,7,Gus,,071/555/0102\n"},
    {"verify", {"verify"}, 0, "PHONE.IDX is current: 8 records.\n"},
    {"--version", {"--version"}, 0, "phoneidx-query " PHONEIDX_VERSION_TEXT "\n"},
    {"--last takes twelve digits", {"--csv", "--last", "999999999999", "find", "6709514699"}, 0,
     "record,name,phone1,phone2\n3,Cy,6709514699,\n"},
    {"--last takes no thirteen", {"--csv", "--last", "1000000000000", "find", "6709514699"}, 2, ""},
    {"a usage error is one line on standard error", {"--last", "0", "dups"}, 2, ""},
    {"--charset on every host", {"--csv", "--charset", "latin1", "name", "ada"}, 0,
     "record,name,phone1,phone2\n1,Ada,(071) 555-0101,071 555 0102\n"},
    {"dump", {"--csv", "dump"}, 0,
     "record,name_key,phone2_key,phone1_key,name,phone1,phone2\n"
     "1,E4283A1D,728FD021,EB86819B,Ada,(071) 555-0101,071 555 0102\n"
     "2,9C930C35,FFFFFFFF,EB86819B,Bob,0715550101,\n"
     "3,77C51896,FFFFFFFF,4D268F5F,Cy,6709514699,\n"
     "4,25339E35,4D268F5F,FFFFFFFF,Di,,0590221511\n"
     "5,4299D3C9,FFFFFFFF,FFFFFFFF,Ed,no digits,--\n"
     "6,CE068B97,728FD021,728FD021,Flo,071-555-0102,071-555-0102\n"
     "7,40C514F7,728FD021,FFFFFFFF,Gus,,071/555/0102\n"
     "8,9279334E,EB86819B,349FB2E0,Evil\\x1B[2J,0715550199,0715550101\n"},
};

// dups as a table of every number would give it, for a current index: the
// digits of each phone, groups of two or more records, largest first, then
// by number; one record with a number twice is one member.
inline std::string ExpectedDupsCsv(const std::vector<User>& users) {
  std::map<std::string, std::vector<size_t>> groups;
  for (size_t k = 0; k < users.size(); ++k) {
    const std::string one = fixture_bbs::Digits(users[k].phone1), two = fixture_bbs::Digits(users[k].phone2);
    if (!one.empty()) groups[one].push_back(k);
    if (!two.empty() && two != one) groups[two].push_back(k);
  }
  std::vector<std::pair<std::string, std::vector<size_t>>> sorted;
  for (const auto& g : groups)
    if (g.second.size() >= 2) sorted.push_back(g);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  std::string out = "number,record,name,phone1,phone2\n";
  for (const auto& g : sorted)
    for (size_t k : g.second)
      out += g.first + "," + std::to_string(k + 1) + "," + users[k].name + "," + users[k].phone1 + "," +
             users[k].phone2 + "\n";
  return out;
}

// More records and more groups than PHONEQRY.COM's tables hold at once:
// pairs and threes of shared numbers, a number shared by many, the
// collision of kUsers, and numbers longer than a group keeps at hand.
inline std::vector<User> ManyUsers(size_t count) {
  std::vector<User> users;
  for (size_t k = 0; k < count; ++k) {
    const std::string own = "7" + std::to_string(1000000 + k);
    std::string phone1 = own, phone2;
    if (k % 9 == 0) phone1 = "555-" + std::to_string(k / 18);            // pairs
    if (k % 29 == 0) phone2 = "(0800) " + std::to_string(k % 3);          // three large groups
    if (k % 101 == 0) phone2 = "1234567890123456" + std::to_string(k % 3) + "7890";  // long numbers
    if (k == count / 2 || k == count / 2 + 1) phone1 = "6709514699";  // two groups under one key
    if (k == count / 3 || k == count / 3 + 1) phone2 = "0590221511";
    users.push_back({"U" + std::to_string(k), phone1, phone2});
  }
  return users;
}

}  // namespace query_cases

#endif
