// phoneidx-query on fixture folders. PHONE.IDX is made by the test itself
// from the expected bytes, so these tests do not lean on phoneidx.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_bbs.h"
#include "run_program.h"

namespace {

using bbs_fixture::Bytes;
using fixture_bbs::Bbs;
using fixture_bbs::ExpectedIndex;
using fixture_bbs::ReferenceKey;
using fixture_bbs::User;
using fixture_bbs::UsersBbs;
using test_run::Options;
using test_run::ReadFile;
using test_run::Result;

const char kQuery[] = PHONEIDX_BINARY;

// 6709514699 and 0590221511 have the same key: a collision.
const std::vector<User> kUsers = {
    {"Ada", "(071) 555-0101", "071 555 0102"},
    {"Bob", "0715550101", ""},
    {"Cy", "6709514699", ""},
    {"Di", "", "0590221511"},
    {"Ed", "no digits", "--"},
    {"Flo", "071-555-0102", "071-555-0102"},
    {"Gus", "", "071/555/0102"},
};

struct QueryBbs : Bbs {
  explicit QueryBbs(const std::vector<User>& users = kUsers) : Bbs(users) {
    const std::string index = ExpectedIndex(users);
    bbs_fixture::WriteFile(home + "/PHONE.IDX", Bytes(index.begin(), index.end()));
  }
};

Result Query(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
  Options options;
  options.args = args;
  options.env = env;
  return test_run::Run(kQuery, options);
}

TEST(Query, TheCollisionIsReal) {
  EXPECT_EQ(ReferenceKey("6709514699"), ReferenceKey("0590221511"));
}

TEST(Query, FindMatchesDigitsWhateverThePunctuation) {
  QueryBbs bbs;
  struct Case {
    std::string number;
    int status;
    std::string csv;
  } cases[] = {
      {"071 555 0101", 0, "1,Ada,(071) 555-0101,071 555 0102\n2,Bob,0715550101,\n"},
      {"(071) 555-0101", 0, "1,Ada,(071) 555-0101,071 555 0102\n2,Bob,0715550101,\n"},
      {"071.555.0102", 0,
       "1,Ada,(071) 555-0101,071 555 0102\n6,Flo,071-555-0102,071-555-0102\n7,Gus,,071/555/0102\n"},
      {"6709514699", 0, "3,Cy,6709514699,\n"},  // not Di, whose key is the same
      {"0590-221-511", 0, "4,Di,,0590221511\n"},
      {"999", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Result r = Query({"--csv", "find", c.number, bbs.home});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "record,name,phone1,phone2\n" + c.csv);
    EXPECT_EQ(r.err, "");
  }
  Result r = Query({"find", "071-555-0101", bbs.home});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Record  Name  Phone1          Phone2\n"
            "     1  Ada   (071) 555-0101  071 555 0102\n"
            "     2  Bob   0715550101\n");
}

TEST(Query, DuplicatesLargestFirstWithoutCollisionsOrEmptyNumbers) {
  QueryBbs bbs;
  Result r = Query({"--csv", "dups", bbs.home});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "number,record,name,phone1,phone2\n"
            "0715550102,1,Ada,(071) 555-0101,071 555 0102\n"
            "0715550102,6,Flo,071-555-0102,071-555-0102\n"
            "0715550102,7,Gus,,071/555/0102\n"
            "0715550101,1,Ada,(071) 555-0101,071 555 0102\n"
            "0715550101,2,Bob,0715550101,\n");
  r = Query({"dups", bbs.home});
  EXPECT_EQ(r.out,
            "Number      Record  Name  Phone1          Phone2\n"
            "0715550102       1  Ada   (071) 555-0101  071 555 0102\n"
            "0715550102       6  Flo   071-555-0102    071-555-0102\n"
            "0715550102       7  Gus                   071/555/0102\n"
            "\n"
            "0715550101       1  Ada   (071) 555-0101  071 555 0102\n"
            "0715550101       2  Bob   0715550101\n");

  QueryBbs lonely({{"A", "", ""}, {"B", "x", "-"}, {"C", "6709514699", ""}, {"D", "0590221511", "6709514699"}});
  r = Query({"dups", lonely.home});
  EXPECT_EQ(r.out,
            "Number      Record  Name  Phone1      Phone2\n"
            "6709514699       3  C     6709514699\n"
            "6709514699       4  D     0590221511  6709514699\n");
  QueryBbs none({{"A", "", ""}, {"B", "1", "2"}});
  r = Query({"dups", none.home});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No two users share a phone number.\n");
}

TEST(Query, VerifyTellsCurrentStaleAndDamaged) {
  struct Case {
    const char* what;
    void (*change)(const QueryBbs&);
    int status;
    std::string says;  // on stdout for 0 and 1, on stderr for 2
  } cases[] = {
      {"current", [](const QueryBbs&) {}, 0, "PHONE.IDX is current: 7 records.\n"},
      {"a record changed",
       [](const QueryBbs& b) {
         std::vector<User> users = kUsers;
         users[2].phone1 = "1234";
         bbs_fixture::WriteFile(b.home + "/MSGBASE/USERS.BBS", UsersBbs(users));
       },
       1,
       "PHONE.IDX is stale: record 3 differs first: its Phone1 key is " "4D268F5F" " in PHONE.IDX but " "641C1F5C"
       " for USERS.BBS now.\n"},
      {"a record added",
       [](const QueryBbs& b) {
         std::vector<User> users = kUsers;
         users.push_back({"New", "1", "2"});
         bbs_fixture::WriteFile(b.home + "/MSGBASE/USERS.BBS", UsersBbs(users));
       },
       1, "PHONE.IDX is stale: the record count changed: PHONE.IDX holds 7 entries, USERS.BBS has 8 records.\n"},
      {"bad signature",
       [](const QueryBbs& b) { bbs_fixture::WriteFile(b.home + "/PHONE.IDX", Bytes(4 + 12 * 7, 0)); }, 2,
       "does not begin with the signature"},
      {"length not 4 + 12 N",
       [](const QueryBbs& b) {
         std::string index = ExpectedIndex(kUsers) + "xyz";
         bbs_fixture::WriteFile(b.home + "/PHONE.IDX", Bytes(index.begin(), index.end()));
       },
       2, "its length, 91 bytes, is not 4 + 12 bytes for each user"},
      {"empty", [](const QueryBbs& b) { bbs_fixture::WriteFile(b.home + "/PHONE.IDX", Bytes()); }, 2,
       "does not begin with the signature"},
      {"missing", [](const QueryBbs& b) { unlink((b.home + "/PHONE.IDX").c_str()); }, 2,
       "PHONE.IDX: file not found (error 2)"},
      {"no USERS.BBS", [](const QueryBbs& b) { unlink((b.home + "/MSGBASE/USERS.BBS").c_str()); }, 2,
       "USERS.BBS: file not found (error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QueryBbs bbs;
    c.change(bbs);
    Result r = Query({"verify", bbs.home});
    EXPECT_EQ(r.status, c.status);
    if (c.status < 2) {
      EXPECT_EQ(r.out, c.says);
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(ReferenceKey("1234"), 0x641C1F5Cu);
}

TEST(Query, FindWarnsWhenTheIndexIsStale) {
  QueryBbs bbs;
  std::vector<User> users = kUsers;
  users.push_back({"New", "0715550101", ""});
  bbs_fixture::WriteFile(bbs.home + "/MSGBASE/USERS.BBS", UsersBbs(users));
  Result r = Query({"--csv", "find", "0715550101", bbs.home});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "record,name,phone1,phone2\n1,Ada,(071) 555-0101,071 555 0102\n2,Bob,0715550101,\n");
  EXPECT_NE(r.err.find("PHONE.IDX is stale"), std::string::npos) << r.err;
}

TEST(Query, DumpShowsEveryEntry) {
  QueryBbs bbs({{"abc", "12345", ""}, {"Evil\x1b[2J", "123-456-789", "x"}});
  Result r = Query({"dump", bbs.home});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Record  Name key  Phone2 key  Phone1 key  Name         Phone1       Phone2\n"
            "     1  5C7CFCB7  FFFFFFFF    340AC5E3    abc          12345\n"
            "     2  " + fixture_bbs::Hex(ReferenceKey("EVIL\x1b[2J")) +
                "  FFFFFFFF    340BC6D9    Evil\\x1B[2J  123-456-789  x\n");
  // With the record count changed, entry k may not be record k: keys only.
  std::vector<User> more = {{"abc", "12345", ""}, {"x", "", ""}, {"y", "", ""}};
  bbs_fixture::WriteFile(bbs.home + "/MSGBASE/USERS.BBS", UsersBbs(more));
  r = Query({"--csv", "dump", bbs.home});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "record,name_key,phone2_key,phone1_key");
  EXPECT_NE(r.err.find("names are left out"), std::string::npos);
}

TEST(Query, HomeAsPhoneidxFindsIt) {
  QueryBbs a, b;
  unlink((b.home + "/PHONE.IDX").c_str());  // b would fail
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
  } cases[] = {
      {"PROBOARD", {"verify"}, {{"PROBOARD", a.home}, {"PB", b.home}}, 0},
      {"PB", {"verify"}, {{"PB", a.home}}, 0},
      {"argument wins", {"verify", a.home}, {{"PROBOARD", b.home}}, 0},
      {"through a drive", {"verify", "x:\\bbs\\"}, {{"PHONEIDX_DRIVE_X", a.dir.path()}}, 0},
      {"none", {"verify"}, {}, 2},
      {"a blank in HOME", {"verify", a.home + " x"}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = Query(c.args, c.env);
    EXPECT_EQ(r.status, c.status) << r.err;
  }
}

// Nothing is ever written: read-only files and folders are enough, no time
// stamp moves, and a missing PHONE.IDX is not made.
TEST(Query, OnlyReads) {
  QueryBbs bbs;
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* f : {"CONFIG.PRO", "MSGBASE/USERS.BBS", "PHONE.IDX"}) {
    chmod((bbs.home + "/" + f).c_str(), 0444);
    utimensat(AT_FDCWD, (bbs.home + "/" + f).c_str(), old, 0);
  }
  chmod(bbs.home.c_str(), 0555);
  for (const char* command : {"verify", "dups", "dump"}) {
    SCOPED_TRACE(command);
    Options options;
    options.args = {command, bbs.home};
    options.as_nobody = true;
    Result r = test_run::Run(kQuery, options);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  for (const char* f : {"CONFIG.PRO", "MSGBASE/USERS.BBS", "PHONE.IDX"}) {
    struct stat st;
    stat((bbs.home + "/" + f).c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << f;
  }
  chmod(bbs.home.c_str(), 0777);
  unlink((bbs.home + "/PHONE.IDX").c_str());
  EXPECT_EQ(Query({"verify", bbs.home}).status, 2);
  EXPECT_FALSE(test_run::Exists(bbs.home + "/PHONE.IDX"));
}

TEST(Query, Usage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, ""},
      {{}, 2, "no command given"},
      {{"count"}, 2, "unknown command count"},
      {{"--verbose", "dups"}, 2, "unknown option --verbose"},
      {{"find"}, 2, "find needs a NUMBER"},
      {{"find", "abc-def"}, 2, "has no digits"},
      {{"verify", "a", "b"}, 2, "too many arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    Result r = Query(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find("usage: phoneidx-query"), std::string::npos);
  }
}

}  // namespace
