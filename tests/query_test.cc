// phoneidx-query on fixture folders. PHONE.IDX is made by the test itself
// from the expected bytes, so these tests do not lean on phoneidx. With
// PHONEIDX_TEST_WINE_EXE they run phoneidx-query.exe under Wine on the same
// fixtures: CSV must be the same bytes, a table the same but for CR LF.
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixture_bbs.h"
#include "query_cases.h"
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
using test_run::TempDir;

// Runs the phoneidx-query binary on fixture folders and compares its exit status, standard output
// and standard error with text written out here or worked out by separate helpers. Most tests
// build a QueryBbs, whose index agrees with its user file, then change, truncate or remove files
// so that the two disagree, and ask through Query, which evens out line ends between hosts.
// Statuses follow one pattern: 0 for an answer, 1 for nothing found, a stale index or a path that
// does not resolve, 2 for usage and for files that cannot be used. Where another process must hold
// PHONE.IDX, the test waits for a sign from it before asking.
const char kQuery[] = PHONEIDX_BINARY;

// The shared fixture without its last user (a name with a control byte).
const std::vector<User> kUsers(query_cases::kUsers.begin(), query_cases::kUsers.begin() + 7);

// The base class has made the folder by the time this body runs, so PHONE.IDX can be written into
// home. It is built from the same user list and so starts out current; a test makes it stale by
// rewriting USERS.BBS or PHONE.IDX afterwards. The default is the list of seven above, not the
// shared eight.
struct QueryBbs : Bbs {
  explicit QueryBbs(const std::vector<User>& users = kUsers) : Bbs(users) {
    const std::string index = ExpectedIndex(users);
    bbs_fixture::WriteFile(home + "/PHONE.IDX", Bytes(index.begin(), index.end()));
  }
};

// Under Wine a table and the messages end their lines with CR LF; CSV is
// compared as it comes.
std::string HostLines(const std::string& text) {
  // On a POSIX host the text passes through untouched, so a stray CR there still fails the
  // comparison.
  if (!test_target::UnderWine()) return text;
  std::string out;
  // "a\r\n" becomes "a\n", while a bare "a\n" becomes "a<LF without CR>\n", which no expected text
  // matches. The check for a bare LF looks back in text, not in out, because the CR has already
  // been left out of out.
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
    if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) out += "<LF without CR>";
    out += text[k];
  }
  return out;
}

// Every test that needs only arguments and environment goes through here. Options such as another
// user or a callback during the run need a direct call of test_run::Run.
Result Query(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
  Options options;
  options.args = args;
  options.env = env;
  Result r = test_target::Run(kQuery, options);
  bool csv = false;
  // The option may stand anywhere among the arguments, so all of them are looked at.
  for (const std::string& a : args) csv = csv || a == "--csv";
  // CSV must be byte for byte the same on every host, so it skips HostLines; a CR in it under Wine
  // would show up as a failure. Standard error is evened out in either case.
  if (!csv) r.out = HostLines(r.out);
  r.err = HostLines(r.err);
  return r;
}

// The answers every host gives alike (PHONEQRY.COM too, in dos_test.cc).
TEST(Query, AnswersAsOnEveryHost) {
  // All eight shared users, with the control byte in the last name: the cases expect "8 records"
  // from verify and an eighth line from dump.
  QueryBbs bbs(query_cases::kUsers);
  for (const query_cases::Case& c : query_cases::kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    // HOME goes last for every case, even for --version and the usage errors, so those answers
    // must not depend on its absence. The folder is shared by all cases, which works because they
    // only ask questions.
    args.push_back(bbs.home);
    Result r = Query(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(Query, TheCollisionIsReal) {
  // The find and dups tests lean on this. Were the keys different, Cy and Di would be told apart
  // by key alone, and those tests would pass without the digits ever being compared.
  EXPECT_EQ(ReferenceKey("6709514699"), ReferenceKey("0590221511"));
}

TEST(Query, FindMatchesDigitsWhateverThePunctuation) {
  QueryBbs bbs;
  // csv leaves out the header line, which the loop puts in front; an empty csv therefore means a
  // header and nothing else.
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
    // The index is current, so there is no warning, and with --csv a number nobody has is told by
    // status 1 alone.
    EXPECT_EQ(r.err, "");
  }
  // Bob has no second phone, and his line ends right after the first: an empty last cell leaves no
  // trailing blanks.
  Result r = Query({"find", "071-555-0101", bbs.home});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Record  Name  Phone1          Phone2\n"
            "     1  Ada   (071) 555-0101  071 555 0102\n"
            "     2  Bob   0715550101\n");
}

// dups of kUsers: the larger group first; Flo's number twice is one member,
// and Cy and Di, whose keys are the same, share no number.
const char kDupsOfSeven[] =
    "number,record,name,phone1,phone2\n"
    "0715550102,1,Ada,(071) 555-0101,071 555 0102\n"
    "0715550102,6,Flo,071-555-0102,071-555-0102\n"
    "0715550102,7,Gus,,071/555/0102\n"
    "0715550101,1,Ada,(071) 555-0101,071 555 0102\n"
    "0715550101,2,Bob,0715550101,\n";

TEST(Query, DuplicatesLargestFirstWithoutCollisionsOrEmptyNumbers) {
  QueryBbs bbs;
  Result r = Query({"--csv", "dups", bbs.home});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kDupsOfSeven);
  // The same groups as a table: a blank line parts one group from the next, and the columns keep
  // their widths across groups.
  r = Query({"dups", bbs.home});
  EXPECT_EQ(r.out,
            "Number      Record  Name  Phone1          Phone2\n"
            "0715550102       1  Ada   (071) 555-0101  071 555 0102\n"
            "0715550102       6  Flo   071-555-0102    071-555-0102\n"
            "0715550102       7  Gus                   071/555/0102\n"
            "\n"
            "0715550101       1  Ada   (071) 555-0101  071 555 0102\n"
            "0715550101       2  Bob   0715550101\n");

  // A has no phones and B's hold no digits, so neither forms a group of empty numbers. Both of D's
  // phones have the same key, yet D is listed once, under the number that C has too, and
  // 0590221511 gets no group.
  QueryBbs lonely({{"A", "", ""}, {"B", "x", "-"}, {"C", "6709514699", ""}, {"D", "0590221511", "6709514699"}});
  r = Query({"dups", lonely.home});
  EXPECT_EQ(r.out,
            "Number      Record  Name  Phone1      Phone2\n"
            "6709514699       3  C     6709514699\n"
            "6709514699       4  D     0590221511  6709514699\n");
  // Finding no group is still an answer, so the status is 0 and not 1 as for a find without a
  // match.
  QueryBbs none({{"A", "", ""}, {"B", "1", "2"}});
  r = Query({"dups", none.home});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No two users share a phone number.\n");
}

// A stale index still decides who is a candidate: a record counts under a
// number only when PHONE.IDX gives it that number's key.
TEST(Query, DuplicatesFollowAStaleIndex) {
  QueryBbs bbs;
  std::vector<User> users = kUsers;
  // Gus now drops out of both groups: under 0715550101 because the index does not give him its
  // key, and under 0715550102 because his digits are no longer those. That leaves two groups of
  // two, and the tie goes to the lower number, the reverse of the order in kDupsOfSeven.
  users[6].phone2 = "0715550101";  // Gus, indexed under 0715550102
  // Only USERS.BBS is rewritten; PHONE.IDX keeps the keys of the old list.
  bbs_fixture::WriteFile(bbs.home + "/MSGBASE/USERS.BBS", UsersBbs(users));
  Result r = Query({"--csv", "dups", bbs.home});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "number,record,name,phone1,phone2\n"
            "0715550101,1,Ada,(071) 555-0101,071 555 0102\n"
            "0715550101,2,Bob,0715550101,\n"
            "0715550102,1,Ada,(071) 555-0101,071 555 0102\n"
            "0715550102,6,Flo,071-555-0102,071-555-0102\n");
  // Records are counted from 1, so users[6] is record 7. The warning goes to standard error and
  // leaves the CSV clear of it.
  EXPECT_NE(r.err.find("PHONE.IDX is stale (record 7 differs first"), std::string::npos) << r.err;
}

TEST(Query, VerifyTellsCurrentStaleAndDamaged) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below can capture nothing and get the fixture as
    // their argument.
    void (*change)(const QueryBbs&);
    int status;
    std::string says;  // on stdout for 0 and 1, on stderr for 2
  } cases[] = {
      {"current", [](const QueryBbs&) {}, 0, "PHONE.IDX is current: 7 records.\n"},
      {"a record changed",
       [](const QueryBbs& b) {
         // users[2] is record 3. Its key goes from that of 6709514699, 4D268F5F, to that of 1234,
         // 641C1F5C, and the message must show both, the index's first.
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
         // The first seven records still match their entries, so the count is the only thing that
         // differs: 7 entries against 8 records.
         users.push_back({"New", "1", "2"});
         bbs_fixture::WriteFile(b.home + "/MSGBASE/USERS.BBS", UsersBbs(users));
       },
       1, "PHONE.IDX is stale: the record count changed: PHONE.IDX holds 7 entries, USERS.BBS has 8 records.\n"},
      {"bad signature",
       [](const QueryBbs& b) { bbs_fixture::WriteFile(b.home + "/PHONE.IDX", Bytes(4 + 12 * 7, 0)); }, 2,
       "does not begin with the signature"},
      {"length not 4 + 12 N",
       [](const QueryBbs& b) {
         // The signature and all entries are right, so only the length can be at fault: 4 + 12 * 7
         // is 88, and three more bytes make the 91 of the message.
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
    // A new folder for each case, since change may delete or overwrite files that the next case
    // needs.
    QueryBbs bbs;
    c.change(bbs);
    Result r = Query({"verify", bbs.home});
    EXPECT_EQ(r.status, c.status);
    // Current and stale are verdicts, given whole on standard output. With status 2 there is no
    // verdict: standard output stays empty and the reason is looked for inside the message, which
    // also holds paths that vary from run to run.
    if (c.status < 2) {
      EXPECT_EQ(r.out, c.says);
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
  // Ties the key written out in the "a record changed" case to the reference function, so that the
  // literal cannot drift from it.
  EXPECT_EQ(ReferenceKey("1234"), 0x641C1F5Cu);
}

TEST(Query, FindWarnsWhenTheIndexIsStale) {
  QueryBbs bbs;
  std::vector<User> users = kUsers;
  // The new user has the number but no entry in the index, so find lists Ada and Bob only. The
  // status stays 0, and the warning is what tells the caller that the answer may lack someone.
  users.push_back({"New", "0715550101", ""});
  bbs_fixture::WriteFile(bbs.home + "/MSGBASE/USERS.BBS", UsersBbs(users));
  Result r = Query({"--csv", "find", "0715550101", bbs.home});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "record,name,phone1,phone2\n1,Ada,(071) 555-0101,071 555 0102\n2,Bob,0715550101,\n");
  EXPECT_NE(r.err.find("PHONE.IDX is stale"), std::string::npos) << r.err;
}

TEST(Query, DumpShowsEveryEntry) {
  // A phone without digits, like "x", gets the same key as an empty one, FFFFFFFF. The name key is
  // taken over the name in upper case, which is why the second row expects the key of
  // "EVIL\x1b[2J" although the name is shown as it is stored.
  QueryBbs bbs({{"abc", "12345", ""}, {"Evil\x1b[2J", "123-456-789", "x"}});
  Result r = Query({"dump", bbs.home});
  // Two blanks part the columns, so a name takes 35 + 2 = 37: "abc" and 34 blanks, or the 11
  // characters of the escaped second name and 26. A phone takes 15 + 2 = 17: "123-456-789" and 6
  // blanks.
  EXPECT_EQ(r.status, 0) << r.err;
  // Its columns are sized before the first row: the fields' room in a
  // ProBoard record, 35 for the name and 15 for a phone.
  EXPECT_EQ(r.out,
            "Record  Name key  Phone2 key  Phone1 key  Name" + std::string(33, ' ') + "Phone1" + std::string(11, ' ') +
                "Phone2\n"
                "     1  5C7CFCB7  FFFFFFFF    340AC5E3    abc" + std::string(34, ' ') + "12345\n"
                "     2  " + fixture_bbs::Hex(ReferenceKey("EVIL\x1b[2J")) + "  FFFFFFFF    340BC6D9    Evil\\x1B[2J" +
                std::string(26, ' ') + "123-456-789" + std::string(6, ' ') + "x\n");
  // With the record count changed, entry k may not be record k: keys only.
  std::vector<User> more = {{"abc", "12345", ""}, {"x", "", ""}, {"y", "", ""}};
  // The index still has two entries against three records now.
  bbs_fixture::WriteFile(bbs.home + "/MSGBASE/USERS.BBS", UsersBbs(more));
  r = Query({"--csv", "dump", bbs.home});
  EXPECT_EQ(r.status, 0);
  // Only the header is compared: the three name and phone columns must be gone from it.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "record,name_key,phone2_key,phone1_key");
  EXPECT_NE(r.err.find("names are left out"), std::string::npos);
}

TEST(Query, HomeAsPhoneidxFindsIt) {
  // The cases set a against b, so status 0 proves that the right folder was taken: PROBOARD goes
  // before PB, and an argument before both variables. The drive case maps X: to the parent of the
  // BBS folder and relies on the POSIX build's drive variables; under Wine the same path is
  // expected to fail.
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
      {"through a drive", {"verify", "x:\\bbs\\"}, {{"PHONEIDX_DRIVE_X", a.dir.path()}}, test_target::UnderWine() ? 2 : 0},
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
  SKIP_UNDER_WINE("file modes and another user are POSIX's");
  QueryBbs bbs;
  // Access time first, then modification time, both set far in the past so that a write at any
  // moment of the test would show.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* f : {"CONFIG.PRO", "MSGBASE/USERS.BBS", "PHONE.IDX"}) {
    chmod((bbs.home + "/" + f).c_str(), 0444);
    utimensat(AT_FDCWD, (bbs.home + "/" + f).c_str(), old, 0);
  }
  // Without write permission on the folder itself no file can be made, renamed or removed in it.
  chmod(bbs.home.c_str(), 0555);
  for (const char* command : {"verify", "dups", "dump"}) {
    SCOPED_TRACE(command);
    Options options;
    options.args = {command, bbs.home};
    // Root is not held back by file modes, so as root the read-only modes would prove nothing. The
    // run is done as another user, which is why it does not go through Query.
    options.as_nobody = true;
    Result r = test_run::Run(kQuery, options);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  for (const char* f : {"CONFIG.PRO", "MSGBASE/USERS.BBS", "PHONE.IDX"}) {
    struct stat st;
    stat((bbs.home + "/" + f).c_str(), &st);
    // Only the modification time is checked; reading may move the access time.
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << f;
  }
  // Removing a file needs write permission on its folder. It also makes the next check mean
  // something: the program could now create PHONE.IDX and still must not.
  chmod(bbs.home.c_str(), 0777);
  unlink((bbs.home + "/PHONE.IDX").c_str());
  EXPECT_EQ(Query({"verify", bbs.home}).status, 2);
  EXPECT_FALSE(test_run::Exists(bbs.home + "/PHONE.IDX"));
}

// A usage error is one line saying what is wrong and where help is; the
// usage itself is for --help, on standard output.
TEST(Query, Usage) {
  // err is the message alone, without the program's name in front and the hint after it; both are
  // added in the loop.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, ""},
      {{"-h"}, 0, ""},
      {{}, 2, "no command given"},
      {{"count"}, 2, "unknown command count"},
      {{"--verbose", "dups"}, 2, "unknown option --verbose"},
      {{"find"}, 2, "find needs a NUMBER"},
      {{"name"}, 2, "name needs a NAME"},
      {{"name", ""}, 2, "the NAME is empty"},
      {{"find", "abc-def"}, 2, "the NUMBER abc-def has no digits"},
      {{"verify", "a", "b"}, 2, "too many arguments"},
      {{"--last"}, 2, "--last needs a value"},
      {{"--last", "x", "dups"}, 2, "--last needs a count of records, not x"},
      {{"--last", "2", "verify"}, 2, "--last is for find, name and dups"},
      {{"--charset", "ebcdic", "dups"}, 2, "unknown charset ebcdic (cp437, latin1, utf-8 or raw)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    Result r = Query(c.args);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      // rfind from position 0 finds only a match at the very start, so the rest of the help may
      // change without touching this test.
      EXPECT_EQ(r.out.rfind("usage: phoneidx-query [OPTIONS] find NUMBER [HOME]\n", 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.out, "");
      // Compared whole, so a second complaint or a stray usage text on standard error fails.
      EXPECT_EQ(r.err, "phoneidx-query: " + std::string(c.err) + "\nTry 'phoneidx-query --help'.\n");
    }
  }
  // It needs neither a command nor a HOME.
  Result r = Query({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "phoneidx-query " PHONEIDX_VERSION_TEXT "\n");
}

// A name the charset cannot hold is nobody's: never a match for the '?' that
// once stood for its characters.
TEST(Query, NamesTheCharsetCannotHoldMatchNobody) {
  // The names are bait: if unknown characters were turned into '?', the two of 中文 or €€ would
  // match record 1 and a single € record 2. The third name is a byte that code page 437 does hold,
  // to show that proper conversion still finds its user.
  QueryBbs bbs({{"??", "1", ""}, {"?", "2", ""}, {"\x80", "3", ""}});
  struct Case {
    const char* charset;
    const char* name;
    int status;
    std::string csv;
  } cases[] = {
      {"cp437", "\xE4\xB8\xAD\xE6\x96\x87", 1, ""},  // 中文
      {"latin1", "\xE4\xB8\xAD\xE6\x96\x87", 1, ""},
      {"cp437", "\xE2\x82\xAC\xE2\x82\xAC", 1, ""},  // €€
      {"latin1", "\xE2\x82\xAC", 1, ""},
      {"cp437", "??", 0, "1,??,1,\n"},
      {"cp437", "\xC3\x87", 0, "3,\xC3\x87,3,\n"},  // Ç is 80h in code page 437
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + c.name);
    Result r = Query({"--csv", "--charset", c.charset, "name", c.name, bbs.home});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "record,name,phone1,phone2\n" + c.csv);
    // The same search without --csv, where a miss is put into words; the name comes back as it was
    // typed, not with '?' in it.
    r = Query({"--charset", c.charset, "name", c.name, bbs.home});
    if (c.status == 1) {
      EXPECT_EQ(r.err, std::string("phoneidx-query: no user is named ") + c.name + "\n");
    }
  }
}

// dups in fixed tables: the same groups, in the same order, as every
// number's own table would give.
TEST(Query, DuplicatesOfManyUsers) {
  // The expected text comes from a map holding every number, so it has no limit on groups or
  // members. The two numbers with one key stand side by side at records 1501 and 1502, and at 1001
  // and 1002.
  const std::vector<User> users = query_cases::ManyUsers(3000);
  QueryBbs bbs(users);
  Result r = Query({"--csv", "dups", bbs.home});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, query_cases::ExpectedDupsCsv(users));
  // The last 500 are users 2500 to 2999, taken as a list of their own, so groups are sized by the
  // members within it and not by those in the whole file.
  const std::vector<User> last(users.end() - 500, users.end());
  r = Query({"--csv", "--last", "500", "dups", bbs.home});
  std::string expected = query_cases::ExpectedDupsCsv(last);
  // Record numbers count from the first record, not from the 500th.
  for (size_t at = 0; (at = expected.find('\n', at)) != std::string::npos && at + 1 < expected.size(); ++at) {
    // at is the line end before a row, and the record number is the second field, between the
    // first two commas. The first field is digits only, so it holds no comma of its own.
    const size_t comma = expected.find(',', at + 1), next = expected.find(',', comma + 1);
    const size_t k = std::stoul(expected.substr(comma + 1, next - comma - 1));
    // Record 1 of the short list is 2501 in the file. The replaced text lies behind at, so a
    // change in its length does not upset the search for the next line end.
    expected.replace(comma + 1, next - comma - 1, std::to_string(k + 2500));
  }
  EXPECT_EQ(r.out, expected);
}

// While a run of phoneidx writes PHONE.IDX (it holds a write lock on the
// whole file), verify says so rather than call it stale or damaged.
TEST(Query, VerifyTellsAnIndexBeingWritten) {
  SKIP_UNDER_WINE("the lock is POSIX's; Windows is tested by its own helper below");
  QueryBbs bbs;
  bbs_fixture::WriteFile(bbs.home + "/PHONE.IDX", Bytes(3, 0));  // part-way: would be damaged
  // The child reports through this pipe once it has tried for the lock; without it verify could
  // run before the lock is there.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Opened after the fork, because POSIX record locks belong to a process and a child does not
    // inherit its parent's. The child must take the lock itself and stay alive to keep it.
    const int fd = open((bbs.home + "/PHONE.IDX").c_str(), O_RDWR);
    // A start and length of zero, counted from SEEK_SET, cover the whole file however far it
    // grows.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
    const char said = locked ? 'y' : 'n';
    if (write(ready[1], &said, 1) != 1) _exit(1);
    // Sleeps with the lock held until the parent kills it. _exit, unlike a return, runs no
    // destructors or exit handlers, so the child does not touch the parent's fixture or go on with
    // other tests.
    pause();
    _exit(0);
  }
  char said = 0;
  ASSERT_EQ(read(ready[0], &said, 1), 1);
  ASSERT_EQ(said, 'y');
  Result r = Query({"verify", bbs.home});
  kill(holder, SIGKILL);
  // The lock is gone for certain only when the process is, so the child is waited for before
  // verify is run again.
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "PHONE.IDX is being written by a run of phoneidx; verify it once the run is done.\n");
  // Once the run is gone, the same file is what it is: damaged.
  r = Query({"verify", bbs.home});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;
  // Both ends were open in this process all along; the child's copies went with it.
  close(ready[0]);
  close(ready[1]);
}

// And with a real run of phoneidx, stopped in the middle of its loop.
TEST(Query, VerifyTellsARunInTheMiddle) {
  SKIP_UNDER_WINE("the POSIX phoneidx");
  QueryBbs bbs;
  // Grows the user file with a hole of zeros to 400000 records of 1016 bytes, 406400000 in all, so
  // that the run lasts long enough to be caught part-way while the folder takes little disk space.
  ASSERT_EQ(truncate((bbs.home + "/MSGBASE/USERS.BBS").c_str(), 1016L * 400000), 0);
  Result during;
  test_run::Options run;
  run.args = {bbs.home};
  run.seconds = 120;
  // Called while phoneidx runs. The index of the fixture is 88 bytes, so a size of 1000 shows that
  // new entries are being written. A stopped process keeps its lock, and SIGCONT must follow or
  // the run could never finish.
  run.while_running = [&](pid_t pid) {
    test_run::WaitForSize(bbs.home + "/PHONE.IDX", 1000);  // the verdicts below tell if it never began
    kill(pid, SIGSTOP);
    during = Query({"verify", bbs.home});
    kill(pid, SIGCONT);
  };
  ASSERT_EQ(test_run::Run(PHONEIDX_MAIN_BINARY, run).status, 0);
  // Checked after the run has ended, so that a failure here cannot leave phoneidx stopped.
  EXPECT_EQ(during.status, 1) << during.err;
  EXPECT_EQ(during.out, "PHONE.IDX is being written by a run of phoneidx; verify it once the run is done.\n");
  // The finished run has indexed the grown file, so the same command now calls it current.
  EXPECT_EQ(Query({"verify", bbs.home}).status, 0);
}

// The same under Windows: a helper holds PHONE.IDX open for writing,
// letting others only read it, as a run of phoneidx.exe does.
TEST(Query, VerifyTellsAnIndexBeingWrittenOnWindows) {
  if (!test_target::UnderWine()) GTEST_SKIP() << "Windows' share modes";
  const std::string exe = test_target::WineExe();
  // The helper is expected in the folder that phoneidx-query.exe is in.
  const std::string helper = exe.substr(0, exe.find_last_of('/') + 1) + "hold_open.exe";
  ASSERT_EQ(access(helper.c_str(), R_OK), 0) << "no hold_open.exe beside " << exe;
  QueryBbs bbs;
  bbs_fixture::WriteFile(bbs.home + "/PHONE.IDX", Bytes(3, 0));
  // Two files serve as signals between the test and the helper: READY appears once PHONE.IDX is
  // held, and the test makes RELEASE to have it let go.
  const std::string ready = bbs.dir.path() + "/READY", release = bbs.dir.path() + "/RELEASE";
  test_run::Options options;
  options.args = {test_target::ForProgram(bbs.home + "/PHONE.IDX"), test_target::ForProgram(ready),
                  test_target::ForProgram(release)};
  // The call returns only when the helper ends, so it gets a thread of its own while the test goes
  // on.
  std::thread holder([&] { test_target::RunUnderWine(helper, options); });
  // Looks every tenth of a second, for 90 seconds at most, and goes on either way; held keeps the
  // outcome for later.
  for (int tenth = 0; tenth < 900 && !test_run::Exists(ready); ++tenth) usleep(100000);
  const bool held = test_run::Exists(ready);
  Result r = Query({"verify", bbs.home});
  // Release and join come before any ASSERT: a failed ASSERT returns from the test, and destroying
  // a thread that was not joined ends the whole program.
  bbs_fixture::WriteFile(release, Bytes());
  holder.join();
  ASSERT_TRUE(held);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "PHONE.IDX is being written by a run of phoneidx; verify it once the run is done.\n");
  r = Query({"verify", bbs.home});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;
}

// What a byte must look like, worked out apart from the program: code page
// 437 through the C library's iconv, Latin-1 and UTF-8 from their
// definitions.
std::string Escaped(unsigned char b) {
  // Room for the backslash, the x, two digits and the closing zero: 7 gives \x07.
  char text[5];
  snprintf(text, sizeof text, "\\x%02X", b);
  return text;
}

// Covers code points up to U+FFFF in one to three bytes and does not check for surrogates.
// ExpectedShown passes Latin-1 values only, which need two at most: E9h gives C3h from its upper
// bits and A9h from the lower six.
std::string Utf8Of(uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

std::string Cp437ByIconv(unsigned char b) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP437 in iconv");
  char in[1] = {static_cast<char>(b)}, out[8];
  char* in_at = in;
  char* out_at = out;
  size_t in_left = 1, out_left = sizeof out;
  size_t n = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  // Closed before the result is looked at, so the descriptor is freed when the conversion fails
  // too.
  iconv_close(cd);
  if (n == static_cast<size_t>(-1)) throw std::runtime_error("iconv");
  // iconv moves out_at past what it wrote, so the distance from out is the length: 2 for byte 82h,
  // which is é.
  return std::string(out, static_cast<size_t>(out_at - out));
}

std::string ExpectedShown(const std::string& charset, unsigned char b) {
  // The bytes 80h to 9Fh are controls in Latin-1 but ordinary characters in code page 437. So 9Bh
  // is shown under cp437 and escaped under latin1 and raw.
  const bool c0 = b < 0x20 || b == 0x7F, c1 = b >= 0x80 && b <= 0x9F;
  if (charset == "cp437") return c0 ? Escaped(b) : Cp437ByIconv(b);
  if (charset == "latin1") return c0 || c1 ? Escaped(b) : Utf8Of(b);
  // The test puts each byte between ASCII characters or at the end of a field, where a byte of 80h
  // or more is never a whole UTF-8 sequence, so all of those are escaped.
  if (charset == "utf-8") return b >= 0x80 || c0 ? Escaped(b) : std::string(1, static_cast<char>(b));
  return c0 || c1 ? Escaped(b) : std::string(1, static_cast<char>(b));  // raw
}

// Quotes a cell that holds a comma or a quote, or begins or ends with a blank, and doubles the
// quotes inside: 1" becomes "1""". The text must not be empty, since its first and last characters
// are read; the callers always put a character before the byte.
std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos && text.front() != ' ' && text.back() != ' ') return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Every byte value in a name and in a phone, under every charset.
TEST(Query, EveryByteShownSafelyInEveryCharset) {
  std::vector<User> users;
  for (int b = 0; b < 256; ++b) {
    // Made with a length, so that byte 0 is kept; built from a C string it would vanish. In the
    // name the byte stands in the middle and in the phone at the end, so a blank needs quotes in
    // the phone only.
    const std::string byte(1, static_cast<char>(b));
    users.push_back({"<" + byte + ">", "1" + byte, ""});
  }
  QueryBbs bbs(users);
  for (const char* charset : {"cp437", "latin1", "utf-8", "raw"}) {
    SCOPED_TRACE(charset);
    Result r = Query({"--csv", "--charset", charset, "dump", bbs.home});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    for (int b = 0; b < 256; ++b) {
      // One line for each record also proves that a line feed or carriage return in a name never
      // reaches the output as such.
      ASSERT_TRUE(std::getline(lines, line)) << b;
      const User& u = users[static_cast<size_t>(b)];
      const std::string shown = ExpectedShown(charset, static_cast<unsigned char>(b));
      // The keys are taken over the stored bytes, so they are the same under every charset. A
      // digit as the byte counts in the phone key: '5' makes it the key of "15".
      const std::string keys = fixture_bbs::Hex(ReferenceKey(fixture_bbs::Upper(u.name))) + "," +
                               fixture_bbs::Hex(ReferenceKey("")) + "," +
                               fixture_bbs::Hex(ReferenceKey(fixture_bbs::Digits(u.phone1)));
      EXPECT_EQ(line, std::to_string(b + 1) + "," + keys + "," + CsvCell("<" + shown + ">") + "," +
                          CsvCell("1" + shown) + ",")
          << "byte " << b;
    }
  }
}

// Sequences as UTF-8 reads them: whole characters shown, anything else by
// its bytes.
TEST(Query, Utf8SequencesShownOrEscaped) {
  // Both sides are written as bytes: stored is what the record holds, shown is what must be
  // printed for it.
  struct Case {
    std::string stored, shown;
  } cases[] = {
      {"Jos\xC3\xA9", "Jos\xC3\xA9"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},  // wide, two columns each
      {"a\xC2\x85" "b", "a\\xC2\\x85b"},                          // NEL, a C1 control
      {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},                          // CSI
      {"\xC0\x80", "\\xC0\\x80"},                                 // overlong
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},                         // overlong, three bytes
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                        // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},               // past U+10FFFF
      {"x\xE2\x82", "x\\xE2\\x82"},                               // cut short
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},                           // the euro sign
  };
  std::vector<User> users;
  for (const Case& c : cases) users.push_back({c.stored, "1", ""});
  QueryBbs bbs(users);
  Result r = Query({"--csv", "--charset", "utf-8", "dump", bbs.home});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  for (const Case& c : cases) {
    ASSERT_TRUE(std::getline(lines, line));
    // Steps over four commas, past the record number and the three keys, to what is left: the
    // name, the phone and an empty second phone.
    EXPECT_EQ(line.substr(line.find(',', line.find(',', line.find(',', line.find(',') + 1) + 1) + 1) + 1),
              c.shown + ",1,");
  }
  // Columns by characters, not bytes: the wide name takes four.
  r = Query({"--charset", "utf-8", "find", "1", bbs.home});
  // The widest name shown is the one past U+10FFFF, four escapes of four columns, so with two
  // blanks the column takes 18. The two wide characters fill 4 and leave 14 blanks; the euro sign
  // fills 1 and leaves 17.
  EXPECT_NE(r.out.find("     2  \xE6\x97\xA5\xE6\x9C\xAC" + std::string(14, ' ') + "1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    10  \xE2\x82\xAC" + std::string(17, ' ') + "1\n"), std::string::npos) << r.out;
}

// A BBS as a DOS machine keeps it: code page 437 bytes.
const std::vector<User> kDosUsers = {
    {"Jos\x82 M\x81ller", "(071) 555-0101", ""},        // José Müller
    {"\xCD\xCD Sysop \xCD\xCD", "071 555 0101", "1"},   // ══ Sysop ══
    {"jos\x82 m\x81ller", "0715550199", ""},
    {"Ren\x82\x1B[31m", "0715550199", "0715550101"},
};

TEST(Query, CodePage437NamesAndNameSearch) {
  // No --charset is given for the table that follows, so it also shows that code page 437 is the
  // default.
  QueryBbs bbs(kDosUsers);
  Result r = Query({"find", "0715550101", bbs.home});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Record  Name          Phone1          Phone2\n"
            "     1  José Müller   (071) 555-0101\n"
            "     2  ══ Sysop ══   071 555 0101    1\n"
            "     4  René\\x1B[31m  0715550199      0715550101\n");
  // The arguments are typed as UTF-8 and turned into the charset before the search. Only a to z
  // match in either case, so "JOSé" finds "José" and "josé" while "JOSÉ" finds neither.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"--csv", "name", "JOSé MüLLER"}, 0, "record,name,phone1,phone2\n1,José Müller,(071) 555-0101,\n3,josé müller,0715550199,\n"},
      {{"--csv", "name", "josé müller"}, 0, "record,name,phone1,phone2\n1,José Müller,(071) 555-0101,\n3,josé müller,0715550199,\n"},
      // The index upper-cases a to z only: É is not é.
      {{"--csv", "name", "JOSÉ MÜLLER"}, 1, "record,name,phone1,phone2\n"},
      {{"--csv", "name", "══ sysop ══"}, 0, "record,name,phone1,phone2\n2,══ Sysop ══,071 555 0101,1\n"},
      // Raw: the bytes themselves, but for those of the C1 range.
      {{"--csv", "--charset", "raw", "name", "Jos\x82 M\x81ller"}, 0,
       "record,name,phone1,phone2\n1,Jos\\x82 M\\x81ller,(071) 555-0101,\n3,jos\\x82 m\\x81ller,0715550199,\n"},
      {{"--csv", "--charset", "raw", "find", "1"}, 0, "record,name,phone1,phone2\n2,\xCD\xCD Sysop \xCD\xCD,071 555 0101,1\n"},
      {{"--csv", "--last", "2", "name", "josé müller"}, 0, "record,name,phone1,phone2\n3,josé müller,0715550199,\n"},
      {{"--csv", "--last", "1", "find", "0715550101"}, 0,
       "record,name,phone1,phone2\n4,René\\x1B[31m,0715550199,0715550101\n"},
      {{"--csv", "--last", "99", "find", "0715550199"}, 0,
       "record,name,phone1,phone2\n3,josé müller,0715550199,\n4,René\\x1B[31m,0715550199,0715550101\n"},
      {{"--csv", "--last", "2", "dups"}, 0,
       "number,record,name,phone1,phone2\n0715550199,3,josé müller,0715550199,\n"
       "0715550199,4,René\\x1B[31m,0715550199,0715550101\n"},
      {{"--csv", "--last", "1", "dups"}, 0, "number,record,name,phone1,phone2\n"},
      {{"--csv", "--charset", "latin1", "find", "1"}, 0, "record,name,phone1,phone2\n2,ÍÍ Sysop ÍÍ,071 555 0101,1\n"},
  };
  for (const Case& c : cases) {
    // The last two arguments name the case, mostly the command and what it looks for.
    SCOPED_TRACE(c.args[c.args.size() - 2] + " " + c.args.back());
    // A Windows command line is text: bytes that are not cannot be given.
    if (test_target::UnderWine() && c.args[2] == "raw" && c.args[3] == "name") continue;
    std::vector<std::string> args = c.args;
    args.push_back(bbs.home);
    r = Query(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // Without --csv a miss is explained on standard error as well as by the status.
  r = Query({"name", "Nobody", bbs.home});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no user is named Nobody"), std::string::npos) << r.err;
}

// Bytes from the files and from the caller reach messages escaped too.
TEST(Query, MessagesShowNamesSafely) {
  QueryBbs bbs;
  // The folder named in CONFIG.PRO does not exist, so the program has to quote it in its message,
  // with an escape and a bell character inside.
  bbs_fixture::WriteFile(bbs.home + "/CONFIG.PRO", bbs_fixture::ConfigPro(test_target::ForProgram(bbs.home) + "/\x1B]0;x\x07/"));
  Result r = Query({"verify", bbs.home});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\\x1B]0;x\\x07/USERS.BBS: "), std::string::npos) << r.err;
  // 9Bh alone is a control that some terminals take for the start of a sequence, so it must not
  // come through as it is either.
  r = Query({"verify"}, {{"PROBOARD", bbs.home + "/\x9B" "2J"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find('\x9B'), std::string::npos) << r.err;
  r = Query({"--charset", "\x1B[2J", "verify", bbs.home});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown charset \\x1B[2J"), std::string::npos) << r.err;
}

// Sizes that no memory holds: the index is streamed, its length checked
// before anything is read.
TEST(Query, HugeSparseFiles) {
  QueryBbs bbs;
  const std::string index = bbs.home + "/PHONE.IDX";
  // Rounded down to whole entries so that the length passes the 4 + 12 N check: 894784853 entries.
  // off_t{10} makes the shift a 64-bit one where off_t has 64 bits.
  const off_t ten_gb = 4 + 12 * ((off_t{10} << 30) / 12);
  // Growing the file keeps its first 88 bytes, so the signature and the seven real entries are
  // still there and everything after them reads as zeros.
  ASSERT_EQ(truncate(index.c_str(), ten_gb), 0);
  for (const char* command : {"verify", "find", "dups"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, bbs.home};
    // The number has to stand between the command and HOME.
    if (std::string(command) == "find") args.insert(args.begin() + 1, "0715550101");
    Result r = Query(args);
    // Only verify makes a stale index its result; find and dups still answer from the records
    // there are and end with 0.
    EXPECT_EQ(r.status, std::string(command) == "verify" ? 1 : 0) << r.err;
    if (std::string(command) == "verify") {
      EXPECT_NE(r.out.find("PHONE.IDX holds " + std::to_string((ten_gb - 4) / 12) + " entries"), std::string::npos)
          << r.out;
    }
  }
  // One byte more and the length no longer fits whole entries, which is an error whatever the
  // size.
  ASSERT_EQ(truncate(index.c_str(), ten_gb + 1), 0);
  Result r = Query({"dump", bbs.home});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("its length, " + std::to_string(ten_gb + 1) + " bytes"), std::string::npos) << r.err;

  // dups in fixed room, whatever the count: here more records under one key
  // (the zeros of a sparse index) than its table of 2^20 holds.
  const long records = 1100000;
  // Both files get the same count again, so the index is not refused for its length, and every
  // entry from the eighth on is zeros while its record is blank.
  ASSERT_EQ(truncate((bbs.home + "/MSGBASE/USERS.BBS").c_str(), off_t{records} * 1016), 0);
  ASSERT_EQ(truncate(index.c_str(), 4 + off_t{records} * 12), 0);
  r = Query({"--csv", "dups", bbs.home});
  EXPECT_EQ(r.status, 0) << r.err;
  // The blank records have no digits, so however many share the zero key, the groups are those of
  // the first seven users.
  EXPECT_EQ(r.out, kDupsOfSeven);
  // The last hundred records are all blank ones, so there is nothing to group.
  r = Query({"--last", "100", "dups", bbs.home});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "No two users share a phone number.\n");
}

TEST(Query, PathsOnWindowsNeedNoDriveVariables) {
  if (!test_target::UnderWine()) GTEST_SKIP() << "Windows paths";
  QueryBbs bbs;
  Result r = Query({"paths", bbs.home});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string home = test_target::ForProgram(bbs.home);
  EXPECT_NE(r.out.find("CONFIG.PRO  " + home + "\\CONFIG.PRO\n            -> " + home + "\\CONFIG.PRO: a file\n"),
            std::string::npos) << r.out;
  // For paths a missing user file is a finding, status 1 on standard output, where verify ends
  // with 2.
  unlink((bbs.home + "/MSGBASE/USERS.BBS").c_str());
  r = Query({"paths", bbs.home});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("USERS.BBS: missing\n"), std::string::npos) << r.out;
}

TEST(Query, PathsTellsWhatResolves) {
  SKIP_UNDER_WINE("drive variables are the POSIX host's");
  // An '@' in args, env and says stands for the folder that holds BBS, known only once the fixture
  // is made. change may be null, and says lists parts that must each occur in the output.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    void (*change)(const Bbs&);
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"all there", {"paths", "D:\\BBS"}, {{"PHONEIDX_DRIVE_D", "@"}}, nullptr, 0,
       {"HOME        D:\\BBS\\ (from the argument)\n            -> @/BBS (PHONEIDX_DRIVE_D): a folder\n",
        "USERS.BBS   D:\\BBS\\MSGBASE\\USERS.BBS (the user-file directory in CONFIG.PRO)\n"
        "            -> @/BBS/MSGBASE/USERS.BBS (PHONEIDX_DRIVE_D): a file\n"}},
      {"found by case", {"paths", "d:\\bbs"}, {{"PHONEIDX_DRIVE_D", "@"}}, nullptr, 0,
       {"CONFIG.PRO  d:\\bbs\\CONFIG.PRO\n            -> @/BBS/CONFIG.PRO (PHONEIDX_DRIVE_D): a file\n"}},
      {"through PROBOARD", {"paths"}, {{"PROBOARD", "D:\\BBS\\"}, {"PHONEIDX_DRIVE_D", "@"}}, nullptr, 0,
       {"(from PROBOARD)"}},
      {"through PB", {"paths"}, {{"PB", "D:\\BBS\\"}, {"PHONEIDX_DRIVE_D", "@"}}, nullptr, 0, {"(from PB)"}},
      {"no PHONE.IDX yet", {"paths", "D:\\BBS"}, {{"PHONEIDX_DRIVE_D", "@"}},
       [](const Bbs& b) { unlink((b.home + "/PHONE.IDX").c_str()); }, 0,
       {"PHONE.IDX   D:\\BBS\\PHONE.IDX\n            -> @/BBS/PHONE.IDX (PHONEIDX_DRIVE_D): missing\n"}},
      {"drive not mapped", {"paths", "D:\\BBS"}, {}, nullptr, 1,
       {"HOME        D:\\BBS\\ (from the argument)\n"
        "            not mapped: set PHONEIDX_DRIVE_D to the folder that stands for drive D:\n",
        "USERS.BBS   unknown: CONFIG.PRO cannot be read: drive D: is not mapped\n"}},
      {"user-file drive not mapped", {"paths", "@/BBS"}, {},
       [](const Bbs& b) { bbs_fixture::WriteFile(b.home + "/CONFIG.PRO", bbs_fixture::ConfigPro("E:\\MSG\\")); }, 1,
       {"USERS.BBS   E:\\MSG\\USERS.BBS (the user-file directory in CONFIG.PRO)\n"
        "            not mapped: set PHONEIDX_DRIVE_E to the folder that stands for drive E:\n"}},
      {"no USERS.BBS", {"paths", "D:\\BBS"}, {{"PHONEIDX_DRIVE_D", "@"}},
       [](const Bbs& b) { unlink((b.home + "/MSGBASE/USERS.BBS").c_str()); }, 1,
       {"-> @/BBS/MSGBASE/USERS.BBS (PHONEIDX_DRIVE_D): missing\n"}},
      {"no CONFIG.PRO", {"paths", "D:\\BBS"}, {{"PHONEIDX_DRIVE_D", "@"}},
       [](const Bbs& b) { unlink((b.home + "/CONFIG.PRO").c_str()); }, 1,
       {"(PHONEIDX_DRIVE_D): missing\n", "USERS.BBS   unknown: CONFIG.PRO cannot be read (file not found, error 2)\n"}},
      {"no HOME", {"paths"}, {}, nullptr, 1, {"HOME        none: give HOME, or set PROBOARD or PB\n"}},
      {"bad usage", {"paths", "a", "b"}, {}, nullptr, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QueryBbs bbs;
    // Written before change is called, so that a case can put its own CONFIG.PRO in place or
    // delete this one. It names drive D:, which makes the user file depend on the drive variable
    // too.
    bbs_fixture::WriteFile(bbs.home + "/CONFIG.PRO", bbs_fixture::ConfigPro("D:\\BBS\\MSGBASE\\"));
    if (c.change) c.change(bbs);
    // Searches from the start after each replacement, so it ends only if the folder's own path
    // holds no '@'.
    auto fill = [&](std::string text) {
      for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, bbs.dir.path());
      return text;
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(fill(a));
    std::map<std::string, std::string> env;
    for (const auto& kv : c.env) env[kv.first] = fill(kv.second);
    Result r = Query(args, env);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The findings are looked for on standard output even when the status is 1, since telling what
    // does not resolve is the command's answer.
    for (const std::string& say : c.says) EXPECT_NE(r.out.find(fill(say)), std::string::npos) << r.out;
  }
}

// The example session of the manual, run as it stands there.
TEST(Query, ManualExampleSession) {
  SKIP_UNDER_WINE("the session is a POSIX shell's");
  std::ifstream manual(PHONEIDX_MANUAL);
  std::string line, session;
  bool in_session = false;
  while (std::getline(manual, line)) {
    // The session starts at this heading and takes the lines indented by four blanks, without the
    // indent. Blank lines are passed over, and the first unindented line after some session text
    // ends it.
    if (line.rfind("An example on the sample BBS", 0) == 0) in_session = true;
    else if (in_session && !session.empty() && !line.empty() && line.rfind("    ", 0) != 0) break;
    else if (in_session && line.rfind("    ", 0) == 0) session += line.substr(4) + "\n";
  }
  ASSERT_NE(session.find("$ "), std::string::npos) << "no session found in the manual";
  // build/ as the manual has it: the programs and a fresh sample indexed.
  TempDir work;
  // The manual's commands use paths under build/, so the same layout is set up in a folder of its
  // own, with links to the programs under test.
  work.Dir("build");
  ASSERT_EQ(symlink(kQuery, (work / "build/phoneidx-query").c_str()), 0);
  ASSERT_EQ(symlink(PHONEIDX_MAIN_BINARY, (work / "build/phoneidx").c_str()), 0);
  Options make;
  make.args = {std::string(PHONEIDX_SOURCE_DIR) + "/sample/bbs.txt", work / "build/sample"};
  ASSERT_EQ(test_run::Run(PHONEIDX_MAKE_SAMPLE, make).status, 0);
  Options index;
  // The drive variable maps D: to build/sample, so this indexes the BBS folder inside the sample
  // made just before.
  index.args = {"D:\\BBS"};
  index.env = {{"PHONEIDX_DRIVE_D", work / "build/sample"}};
  ASSERT_EQ(test_run::Run(PHONEIDX_MAIN_BINARY, index).status, 0);

  // Each "$ command" is run by the shell, after the ones before it; the lines
  // up to the next one are what it must print.
  std::istringstream lines(session);
  std::string script, expected;
  int step = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("$ ", 0) == 0) {
      // All commands go into one script, so a later one sees what an earlier one changed in the
      // shell. The echoed marker ties output to its step, and 2>&1 puts messages where the manual
      // shows them. A command must fit on one line, as any line without "$ " counts as output.
      script += "echo '@@step " + std::to_string(++step) + "'; " + line.substr(2) + " 2>&1\n";
      expected += "@@step " + std::to_string(step) + "\n";
    } else {
      expected += line + "\n";
    }
  }
  Options run;
  run.args = {"-c", script};
  // The relative paths in the commands start from here.
  run.cwd = work.path();
  run.env = {{"PATH", "/usr/bin:/bin"}};
  Result r = test_run::Run("/bin/sh", run);
  // Only the text is compared, as some commands of a session may end with a status other than 0.
  EXPECT_EQ(r.out, expected);
}

}  // namespace
