// PHONEIDX.COM under DOSBox, driven by the project's own DOS helpers:
// KEYFEED answers the keyboard from a list, RUNRC runs the program and
// records its exit status, SCRDUMP writes the text screen to a file, FAULT21
// raises critical errors and Ctrl-C on chosen DOS calls, KEYWAYS checks the
// keys of PHONEIDX.COM's core against their definition.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fixture_bbs.h"
#include "query_cases.h"
#include "run_program.h"

namespace {

using bbs_fixture::Bytes;
using fixture_bbs::ExpectedIndex;
using fixture_bbs::kUsers;
using fixture_bbs::User;
using fixture_bbs::UsersBbs;
using test_run::ReadFile;
using test_run::TempDir;

const char* DosDir() { return std::getenv("PHONEIDX_TEST_DOS_DIR"); }
const char* DosBox() { return std::getenv("PHONEIDX_TEST_DOSBOX"); }

// BIOS key codes: scan code high, character low.
const uint16_t kEnter = 0x1C0D, kBackspace = 0x0E08, kEsc = 0x011B, kCtrlA = 0x1E01, kCtrlD = 0x2004,
               kCtrlF = 0x2106, kCtrlS = 0x1F13, kCtrlC = 0x2E03, kCtrlZ = 0x2C1A, kUp = 0x4800, kF1 = 0x3B00,
               kBreak = 0xFFFF;

std::vector<uint16_t> Typed(const std::string& text) {
  std::vector<uint16_t> keys;
  for (unsigned char c : text) keys.push_back(c);
  return keys;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct DosRun {
  int status = -1;  // -1: no RC.TXT
  std::string out;
  std::vector<std::string> screen;
  int cursor_row = 0, cursor_column = 0;
  std::string Row(int row) const { return row >= 1 && row <= static_cast<int>(screen.size()) ? screen[row - 1] : ""; }
};

// Drive C: of one DOSBox run, with the sample home C:\BBS.
class DosDrive {
 public:
  DosDrive() {
    for (const char* tool :
         {"PHONEIDX.COM", "PHONEQRY.COM", "RUNRC.COM", "SCRDUMP.COM", "KEYFEED.COM", "FAULT21.COM", "KEYLEFT.COM", "KEYWAYS.COM"}) {
      std::string bytes = ReadFile(std::string(DosDir()) + "/" + tool);
      bbs_fixture::WriteFile(c_ / tool, Bytes(bytes.begin(), bytes.end()));
    }
    c_.Dir("BBS");
    c_.Dir("BBS/MSGBASE");
    bbs_fixture::WriteFile(c_ / "BBS/CONFIG.PRO", bbs_fixture::ConfigPro("C:\\BBS\\MSGBASE\\"));
    bbs_fixture::WriteFile(c_ / "BBS/MSGBASE/USERS.BBS", UsersBbs(kUsers));
  }
  std::string operator/(const std::string& rel) const { return c_ / rel; }
  void Dir(const std::string& rel) const { c_.Dir(rel); }

  // Runs PHONEIDX.COM with `args` after the batch lines `setup`.
  // `closed_output`: the program starts with standard output closed.
  DosRun Run(const std::string& args, const std::vector<std::string>& setup = {},
             const std::vector<uint16_t>& keys = {}, int break_ticks = 0, bool closed_output = false) const {
    return RunProgram("PHONEIDX.COM", args, setup, keys, break_ticks, closed_output, {});
  }
  // `after`: batch lines run after the program, before the screen is read.
  DosRun Run(const std::string& args, const std::vector<std::string>& setup, const std::vector<uint16_t>& keys,
             int break_ticks, const std::vector<std::string>& after) const {
    return RunProgram("PHONEIDX.COM", args, setup, keys, break_ticks, false, after);
  }

  DosRun RunProgram(const std::string& program, const std::string& args, const std::vector<std::string>& setup = {},
                    const std::vector<uint16_t>& keys = {}, int break_ticks = 0, bool closed_output = false,
                    const std::vector<std::string>& after = {}) const {
    std::string key_bytes;
    for (uint16_t k : keys) key_bytes += std::string{static_cast<char>(k & 0xFF), static_cast<char>(k >> 8)};
    bbs_fixture::WriteFile(c_ / "KEYS.BIN", Bytes(key_bytes.begin(), key_bytes.end()));
    std::ofstream conf(c_ / "dosbox.conf");
    conf << "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncycles=max\n"
         << "[autoexec]\n@echo off\nmount c " << c_.path() << " > NUL\nc:\n";
    for (const std::string& line : setup) conf << line << "\n";
    conf << "cls\n";
    if (!keys.empty() || break_ticks) conf << "KEYFEED KEYS.BIN " << break_ticks << "\n";
    conf << "RUNRC " << (closed_output ? "/C " : "") << "RC.TXT " << program << (args.empty() ? "" : " " + args)
         << " > OUT.TXT\n";
    for (const std::string& line : after) conf << line << "\n";
    conf << "SCRDUMP SCREEN.TXT\nexit\n";
    conf.close();
    test_run::Options options;
    options.args = {"-conf", c_ / "dosbox.conf"};
    options.env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", c_.path()}};
    options.seconds = 60;
    test_run::Result r = test_run::Run(DosBox(), options);
    DosRun run;
    std::string rc = ReadFile(c_ / "RC.TXT");
    if (!rc.empty()) run.status = std::atoi(rc.c_str());
    run.out = ReadFile(c_ / "OUT.TXT");
    std::string screen = ReadFile(c_ / "SCREEN.TXT");
    size_t at = 0;
    while (at < screen.size()) {
      size_t end = screen.find("\r\n", at);
      if (end == std::string::npos) break;
      std::string line = screen.substr(at, end - at);
      if (line.rfind("CURSOR ", 0) == 0) {
        sscanf(line.c_str(), "CURSOR %d %d", &run.cursor_row, &run.cursor_column);
      } else {
        run.screen.push_back(line);
      }
      at = end + 2;
    }
    for (const char* f : {"RC.TXT", "OUT.TXT", "SCREEN.TXT"}) unlink((c_ / f).c_str());
    return run;
  }

 private:
  TempDir c_;
};

class Dos : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DosDir() || !DosBox()) GTEST_SKIP() << "no DOS build named";
  }
};

std::string RunErrorLine(int number, const char* location) {
  char line[64];
  snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", number, location);
  return line;
}

TEST_F(Dos, IndexAndScreen) {
  DosDrive c;
  DosRun r = c.Run("C:\\BBS");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(c / "BBS/PHONE.IDX"), ExpectedIndex(kUsers));
  EXPECT_EQ(r.Row(1), "Quilmore    - Phone number indexer  (C) 2026 the phoneidx developers");
  EXPECT_EQ(r.Row(2), "Version 2.0 - Can't be used with Quilmore prior to version 0.30final");
  EXPECT_EQ(r.Row(3), std::string(69, '-'));
  EXPECT_EQ(r.Row(4), "");
  EXPECT_EQ(r.Row(5), "Writing PHONE.IDX");
  EXPECT_EQ(r.Row(6), "Processing user 3/3");
  EXPECT_EQ(r.Row(7), "Done");
  EXPECT_EQ(r.Row(8), "");
  EXPECT_EQ(r.cursor_row, 9);
  EXPECT_EQ(r.cursor_column, 1);
}

// PHONEIDX.COM's keys against their definition (tests/key_ways.h).
TEST_F(Dos, KeysMatchTheBitwiseDefinition) {
  DosDrive c;
  DosRun r = c.RunProgram("KEYWAYS.COM", "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Dos, EmptyUserFile) {
  DosDrive c;
  bbs_fixture::WriteFile(c / "BBS/MSGBASE/USERS.BBS", Bytes(500, 1));
  DosRun r = c.Run("C:\\BBS");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.Row(6), "Processing user");
  EXPECT_EQ(ReadFile(c / "BBS/PHONE.IDX"), std::string("\x30\x00\x00\xFA", 4));
}

TEST_F(Dos, FailuresWithTheirNumbers) {
  struct Case {
    const char* what;
    void (*damage)(const DosDrive&);
    std::string args;
    int number;
    const char* location;
  } cases[] = {
      {"no CONFIG.PRO", [](const DosDrive& c) { unlink((c / "BBS/CONFIG.PRO").c_str()); }, "C:\\BBS", 2, "0001:0001"},
      {"no such folder", [](const DosDrive&) {}, "C:\\NONE", 3, "0001:0001"},
      {"CONFIG.PRO of 100 bytes",
       [](const DosDrive& c) { bbs_fixture::WriteFile(c / "BBS/CONFIG.PRO", Bytes(100, 'A')); }, "C:\\BBS", 100,
       "0001:0003"},
      {"no USERS.BBS", [](const DosDrive& c) { unlink((c / "BBS/MSGBASE/USERS.BBS").c_str()); }, "C:\\BBS", 2,
       "0002:0001"},
      {"a joined name over 79 characters", [](const DosDrive&) {}, "C:\\" + std::string(70, 'X'), 3, "0001:0001"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DosDrive c;
    bbs_fixture::WriteFile(c / "BBS/PHONE.IDX", Bytes(5, 'e'));
    k.damage(c);
    DosRun r = c.Run(k.args);
    EXPECT_EQ(r.status, k.number);
    EXPECT_EQ(r.out, RunErrorLine(k.number, k.location));
    EXPECT_EQ(ReadFile(c / "BBS/PHONE.IDX"), "eeeee");  // the earlier index is kept
    EXPECT_EQ(r.Row(5), "Writing PHONE.IDX");
  }
}

// A write-protected disk (device code 0) or a drive not ready (2) on a
// chosen DOS call: the program's int 24h handler answers "fail", the step
// fails with 150 plus the code, nobody is asked "Abort, Retry, Fail?".
TEST_F(Dos, CriticalErrorsFailTheirStep) {
  const std::string full = ExpectedIndex(kUsers);
  struct Case {
    const char* what;
    const char* fault;  // FAULT21's setting: 24, function, which call, device code
    int number;
    const char* location;
    std::string index;  // PHONE.IDX afterwards
    bool earlier = true;  // an earlier PHONE.IDX is there
  } cases[] = {
      {"the open of CONFIG.PRO", "24,3D,1,2", 152, "0001:0001", "eeeee"},
      {"the seek in CONFIG.PRO", "24,42,1,0", 150, "0001:0002", "eeeee"},
      {"the read of CONFIG.PRO", "24,3F,1,2", 152, "0001:0003", "eeeee"},
      {"the close of CONFIG.PRO", "24,3E,1,0", 150, "0001:0004", "eeeee"},
      {"the open of USERS.BBS", "24,3D,2,2", 152, "0002:0001", "eeeee"},
      // PHONE.IDX: its attributes looked at, opened denying writes to
      // others, emptied by a write of nothing; a new one created first.
      {"the look at PHONE.IDX", "24,43,1,2", 152, "0003:0001", "eeeee"},
      {"the open of PHONE.IDX", "24,3D,3,0", 150, "0003:0001", "eeeee"},
      {"the emptying of PHONE.IDX", "24,40,1,0", 150, "0003:0001", "eeeee"},
      {"the create of a new PHONE.IDX", "24,3C,1,0", 150, "0003:0001", "", false},
      {"the signature", "24,40,2,0", 150, "0003:0002", ""},
      {"the second record", "24,3F,3,2", 152, "0002:0002", full.substr(0, 16)},
      {"the second name key", "24,40,6,0", 150, "0003:0003", full.substr(0, 16)},
      {"the second Phone2 key", "24,40,7,2", 152, "0003:0004", full.substr(0, 20)},
      {"the second Phone1 key", "24,40,8,0", 150, "0003:0005", full.substr(0, 24)},
      {"the close of USERS.BBS", "24,3E,2,2", 152, "0002:0003", full},
      {"the close of PHONE.IDX", "24,3E,3,0", 150, "0003:0006", full},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DosDrive c;
    if (k.earlier) bbs_fixture::WriteFile(c / "BBS/PHONE.IDX", Bytes(5, 'e'));
    const std::string config = ReadFile(c / "BBS/CONFIG.PRO"), users = ReadFile(c / "BBS/MSGBASE/USERS.BBS");
    DosRun r = c.Run("C:\\BBS", {std::string("FAULT21 ") + k.fault});
    EXPECT_EQ(r.status, k.number);
    EXPECT_EQ(r.out, RunErrorLine(k.number, k.location));
    EXPECT_EQ(ReadFile(c / "BBS/PHONE.IDX"), k.index);
    EXPECT_EQ(ReadFile(c / "BBS/CONFIG.PRO"), config);
    EXPECT_EQ(ReadFile(c / "BBS/MSGBASE/USERS.BBS"), users);
    EXPECT_EQ(r.Row(7), "");  // no "Abort, Retry, Fail?" and no "Done"
  }
}

// A Ctrl-C that DOS notices during a file step: "^C", 255, no RunError
// line. During a step of CONFIG.PRO or USERS.BBS the run ends before
// PHONE.IDX is opened, which keeps the earlier one; in the loop, PHONE.IDX
// is as far as the run got.
TEST_F(Dos, CtrlCNoticedByDos) {
  const std::string earlier = "eeeee";
  struct Case {
    const char* what;
    const char* fault;  // FAULT21's setting: 23, function, which call
    const char* row;    // the row of the "^C"
    int row_number;
    std::string index;
  } cases[] = {
      {"the open of CONFIG.PRO", "23,3D,1", "^C", 6, earlier},
      {"the seek in CONFIG.PRO", "23,42,1", "^C", 6, earlier},
      {"the read of CONFIG.PRO", "23,3F,1", "^C", 6, earlier},
      {"the close of CONFIG.PRO", "23,3E,1", "^C", 6, earlier},
      {"the open of USERS.BBS", "23,3D,2", "^C", 6, earlier},
      // Noticed at the next console write, the counter of record 3.
      {"the read of the second record", "23,3F,3", "Processing user 3/3^C", 6,
       ExpectedIndex(kUsers).substr(0, 4 + 2 * 12)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DosDrive c;
    bbs_fixture::WriteFile(c / "BBS/PHONE.IDX", Bytes(earlier.begin(), earlier.end()));
    DosRun r = c.Run("C:\\BBS", {std::string("FAULT21 ") + k.fault});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.Row(k.row_number), k.row);
    EXPECT_EQ(ReadFile(c / "BBS/PHONE.IDX"), k.index);
  }
}

TEST_F(Dos, VariablesAndTheArgument) {
  struct Case {
    const char* what;
    std::vector<std::string> setup;
    std::string args;
    int status;
  } cases[] = {
      {"PROBOARD over PB", {"set PROBOARD=C:\\BBS", "set PB=C:\\NONE"}, "", 0},
      {"PB alone", {"set PB=C:\\BBS\\"}, "", 0},
      {"the argument over both", {"set PROBOARD=C:\\NONE", "set PB=C:\\NONE"}, "C:\\BBS", 0},
      {"PROBOARD wrong", {"set PROBOARD=C:\\NONE", "set PB=C:\\BBS"}, "", 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DosDrive c;
    DosRun r = c.Run(k.args, k.setup);
    EXPECT_EQ(r.status, k.status) << r.out;
  }
}

// /? and --help print the usage, --version the version, on handle 1 with
// exit status 0, before the banner and any file; anything else is HOME.
TEST_F(Dos, HelpAndVersion) {
  struct Case {
    std::string args;
    int status;
    std::string out_starts;
  } cases[] = {
      {"/?", 0, "Usage: phoneidx [HOME]\r\n"},
      {"--help", 0, "Usage: phoneidx [HOME]\r\n"},
      {"--version", 0, "phoneidx " PHONEIDX_VERSION "\r\n"},
      {"/H", 3, RunErrorLine(3, "0001:0001")},
  };
  DosDrive c;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    DosRun r = c.Run(k.args);
    EXPECT_EQ(r.status, k.status) << r.out;
    EXPECT_EQ(r.out.substr(0, k.out_starts.size()), k.out_starts) << r.out;
    if (k.status == 0) {
      if (k.args != "--version") {
        EXPECT_NE(r.out.find("  --help, /?  print this text\r\n"), std::string::npos) << r.out;
      }
      for (const std::string& row : r.screen) EXPECT_EQ(row.find("Quilmore"), std::string::npos) << row;
    }
  }
}

TEST_F(Dos, PromptAndItsKeys) {
  const std::string ask = "your ProBoard BBS: ";
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    std::string shown;
    int status;
  } cases[] = {
      {"typed", Typed("C:\\BBS") + std::vector<uint16_t>{kEnter}, "C:\\BBS", 0},
      {"Backspace", Typed("C:\\BBX") + std::vector<uint16_t>{kBackspace, 'S', kEnter}, "C:\\BBS", 0},
      {"Ctrl-S", Typed("C:\\BBSS") + std::vector<uint16_t>{kCtrlS, kEnter}, "C:\\BBS", 0},
      {"Esc", Typed("junk") + std::vector<uint16_t>{kEsc} + Typed("C:\\BBS") + std::vector<uint16_t>{kEnter},
       "C:\\BBS", 0},
      {"Ctrl-A then Ctrl-F", Typed("C:\\BBS") + std::vector<uint16_t>{kCtrlA, kCtrlF, kEnter}, "C:\\BBS", 0},
      {"Ctrl-D", Typed("C:\\BBS") + std::vector<uint16_t>{kBackspace, kBackspace, kBackspace, kCtrlD, kEnter},
       "C:\\B", 3},
      {"ignored keys", Typed("C:\\") + std::vector<uint16_t>{kUp, kF1, kCtrlC, kCtrlZ} + Typed("BBS") +
                           std::vector<uint16_t>{kEnter},
       "C:\\BBS", 0},
      {"the 127th key", Typed(std::string(130, 'x')) + std::vector<uint16_t>{kEnter}, std::string(126, 'x'), 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DosDrive c;
    DosRun r = c.Run("", {}, k.keys);
    EXPECT_EQ(r.status, k.status) << r.out;
    EXPECT_EQ(r.Row(6), "No ProBoard environnement variable found. Please type the complete path of");
    const std::string line = ask + k.shown;
    EXPECT_EQ(r.Row(7) + (line.size() > 80 ? r.Row(8) : ""), line);
  }
}

TEST_F(Dos, CtrlBreakAtThePrompt) {
  DosDrive c;
  DosRun r = c.Run("", {}, Typed("ab") + std::vector<uint16_t>{kBreak, 'c', kEnter});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.Row(7), "your ProBoard BBS: ab^C");
  EXPECT_EQ(r.cursor_row, 8);
}

TEST_F(Dos, CtrlBreakDuringTheLoop) {
  DosDrive c;
  const long records = 20000;
  bbs_fixture::WriteFile(c / "BBS/MSGBASE/USERS.BBS", Bytes(records * 1016, 0));
  DosRun r = c.Run("C:\\BBS", {}, {}, 18);  // Ctrl-Break after about a second
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  const std::string row = r.Row(6);
  EXPECT_EQ(row.rfind("Processing user ", 0), 0u) << row;
  EXPECT_EQ(row.substr(row.size() - 8), "/20000^C") << row;
  const std::string index = ReadFile(c / "BBS/PHONE.IDX");
  EXPECT_EQ(index.substr(0, 4), std::string("\x30\x00\x00\xFA", 4));
  EXPECT_LT(index.size(), 4u + 12u * records);
  EXPECT_EQ(index.find_first_not_of('\xFF', 4), std::string::npos);
}

// A parent that closed standard output must not have USERS.BBS take its
// number and receive the "Runtime error" line.
TEST_F(Dos, ClosedStandardOutputNeverReachesTheBbsFiles) {
  DosDrive c;
  c.Dir("BBS/PHONE.IDX");  // the create step fails, after USERS.BBS is open
  const std::string users = ReadFile(c / "BBS/MSGBASE/USERS.BBS");
  const std::string config = ReadFile(c / "BBS/CONFIG.PRO");
  const DosRun open_output = c.Run("C:\\BBS");
  ASSERT_NE(open_output.status, 0);
  ASSERT_NE(open_output.out, "");
  DosRun r = c.Run("C:\\BBS", {}, {}, 0, true);
  EXPECT_EQ(r.status, open_output.status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(c / "BBS/MSGBASE/USERS.BBS"), users);
  EXPECT_EQ(ReadFile(c / "BBS/CONFIG.PRO"), config);
}

// PHONEQRY.COM: the answers of the other hosts, with CR LF line ends.
std::string CrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// An argument as the DOS command line takes it: a blank needs quotes.
std::string DosWord(const std::string& word) {
  return word.find(' ') == std::string::npos ? word : "\"" + word + "\"";
}

struct QueryDrive : DosDrive {
  explicit QueryDrive(const std::vector<User>& users) {
    bbs_fixture::WriteFile(*this / "BBS/MSGBASE/USERS.BBS", UsersBbs(users));
    const std::string index = ExpectedIndex(users);
    bbs_fixture::WriteFile(*this / "BBS/PHONE.IDX", Bytes(index.begin(), index.end()));
  }
  DosRun Query(const std::vector<std::string>& args) const {
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + DosWord(a);
    return RunProgram("PHONEQRY.COM", line + " C:\\BBS");
  }
};

TEST_F(Dos, QueryAnswersAsOnEveryHost) {
  QueryDrive c(query_cases::kUsers);
  for (const query_cases::Case& k : query_cases::kCases) {
    SCOPED_TRACE(k.what);
    DosRun r = c.Query(k.args);
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(r.out, CrLf(k.out));
  }
}

// Names as the DOS machine stores them (code page 437), control bytes
// escaped; stale and damaged indexes; messages on the screen.
TEST_F(Dos, QueryStaleDamagedAndDosNames) {
  const std::vector<User> users = {{"Jos\x82 M\x81ller", "071", ""}, {"\xCD\xCD Sysop", "072", "071"}};
  struct Case {
    const char* what;
    void (*change)(const QueryDrive&);
    std::vector<std::string> args;
    int status;
    std::string out;     // standard output, exactly
    std::string screen;  // a message on the screen (standard error)
  } cases[] = {
      {"as stored", nullptr, {"--csv", "find", "071"}, 0,
       "record,name,phone1,phone2\r\n1,Jos\x82 M\x81ller,071,\r\n2,\xCD\xCD Sysop,072,071\r\n", ""},
      {"a name as typed there", nullptr, {"--csv", "name", "JOS\x82 m\x81LLER"}, 0,
       "record,name,phone1,phone2\r\n1,Jos\x82 M\x81ller,071,\r\n", ""},
      {"none", nullptr, {"find", "999"}, 1, "", "phoneidx-query: no user has the phone number 999"},
      {"a record changed",
       [](const QueryDrive& c) {
         bbs_fixture::WriteFile(c / "BBS/MSGBASE/USERS.BBS", UsersBbs({{"Jos\x82 M\x81ller", "071", ""}, {"X", "", ""}}));
       },
       {"verify"}, 1,
       "PHONE.IDX is stale: record 2 differs first: its name key is " + fixture_bbs::Hex(fixture_bbs::ReferenceKey("\xCD\xCD SYSOP")) +
           " in PHONE.IDX but " + fixture_bbs::Hex(fixture_bbs::ReferenceKey("X")) + " for USERS.BBS now.\r\n",
       ""},
      {"stale, still answered",
       [](const QueryDrive& c) {
         bbs_fixture::WriteFile(c / "BBS/MSGBASE/USERS.BBS", UsersBbs({{"Jos\x82 M\x81ller", "071", ""}}));
       },
       {"--csv", "find", "071"}, 0, "record,name,phone1,phone2\r\n1,Jos\x82 M\x81ller,071,\r\n",
       "warning: PHONE.IDX is stale (the record count changed: PHONE.IDX holds 2 entries, USERS.BBS has 1"},
      {"bad signature", [](const QueryDrive& c) { bbs_fixture::WriteFile(c / "BBS/PHONE.IDX", Bytes(28, 0)); },
       {"verify"}, 2, "", "PHONE.IDX is damaged: it does not begin with the signature"},
      {"a length not 4 + 12 N", [](const QueryDrive& c) { bbs_fixture::WriteFile(c / "BBS/PHONE.IDX", Bytes(29, 0)); },
       {"dump"}, 2, "", "its length, 29 bytes, is not 4 + 12"},
      {"no PHONE.IDX", [](const QueryDrive& c) { unlink((c / "BBS/PHONE.IDX").c_str()); }, {"verify"}, 2, "",
       "PHONE.IDX: file not found (error 2)"},
      {"no USERS.BBS", [](const QueryDrive& c) { unlink((c / "BBS/MSGBASE/USERS.BBS").c_str()); }, {"dups"}, 2, "",
       "USERS.BBS: file not found (error 2)"},
      {"bad usage", nullptr, {"count"}, 2, "", "unknown command countTry 'PHONEQRY --help'."},
      {"latin1 as code page 437 has it", nullptr, {"--csv", "--charset", "latin1", "find", "071"}, 0,
       "record,name,phone1,phone2\r\n1,Jos\\x82 M\\x81ller,071,\r\n2,\\xCD\\xCD Sysop,072,071\r\n", ""},
      {"a typed name stored in latin1", nullptr, {"--csv", "--charset", "latin1", "name", "\x82"}, 1,
       "record,name,phone1,phone2\r\n", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    QueryDrive c(users);
    if (k.change) k.change(c);
    DosRun r = c.Query(k.args);
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(r.out, k.out);
    std::string screen;
    for (const std::string& row : r.screen) screen += row;  // a long line runs on to the next row
    if (!k.screen.empty()) {
      EXPECT_NE(screen.find(k.screen), std::string::npos) << screen;
    }
  }
}

// paths on DOS: the names as stored and as DOS resolves them.
TEST_F(Dos, QueryPaths) {
  struct Case {
    const char* what;
    void (*change)(const QueryDrive&);
    std::vector<std::string> setup;
    std::string args;
    int status;
    std::string out;
  } cases[] = {
      {"all there", nullptr, {}, "paths C:\\BBS", 0,
       "HOME        C:\\BBS\\ (from the argument)\r\n            -> C:\\BBS: a folder\r\n"
       "CONFIG.PRO  C:\\BBS\\CONFIG.PRO\r\n            -> C:\\BBS\\CONFIG.PRO: a file\r\n"
       "USERS.BBS   C:\\BBS\\MSGBASE\\USERS.BBS (the user-file directory in CONFIG.PRO)\r\n"
       "            -> C:\\BBS\\MSGBASE\\USERS.BBS: a file\r\n"
       "PHONE.IDX   C:\\BBS\\PHONE.IDX\r\n            -> C:\\BBS\\PHONE.IDX: a file\r\n"},
      {"no USERS.BBS, through PB", [](const QueryDrive& c) { unlink((c / "BBS/MSGBASE/USERS.BBS").c_str()); },
       {"set PB=c:\\bbs"}, "paths", 1,
       "HOME        c:\\bbs\\ (from PB)\r\n            -> C:\\BBS: a folder\r\n"
       "CONFIG.PRO  c:\\bbs\\CONFIG.PRO\r\n            -> C:\\BBS\\CONFIG.PRO: a file\r\n"
       "USERS.BBS   C:\\BBS\\MSGBASE\\USERS.BBS (the user-file directory in CONFIG.PRO)\r\n"
       "            -> C:\\BBS\\MSGBASE\\USERS.BBS: missing\r\n"
       "PHONE.IDX   c:\\bbs\\PHONE.IDX\r\n            -> C:\\BBS\\PHONE.IDX: a file\r\n"},
      {"no such home", nullptr, {}, "paths C:\\NONE", 1,
       "HOME        C:\\NONE\\ (from the argument)\r\n            -> C:\\NONE: missing\r\n"
       "CONFIG.PRO  C:\\NONE\\CONFIG.PRO\r\n            -> C:\\NONE\\CONFIG.PRO: missing\r\n"
       "USERS.BBS   unknown: CONFIG.PRO cannot be read (path not found, error 3)\r\n"
       "PHONE.IDX   C:\\NONE\\PHONE.IDX\r\n            -> C:\\NONE\\PHONE.IDX: missing\r\n"},
      {"no HOME", nullptr, {}, "paths", 1, "HOME        none: give HOME, or set PROBOARD or PB\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    QueryDrive c(query_cases::kUsers);
    if (k.change) k.change(c);
    DosRun r = c.RunProgram("PHONEQRY.COM", k.args, k.setup);
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(r.out, k.out);
  }
}

// Every byte value in a name and a phone: shown as stored (the machine's own
// code page), but for C0 controls and DEL.
TEST_F(Dos, QueryShowsEveryByteSafely) {
  std::vector<User> users;
  for (int b = 0; b < 256; ++b) users.push_back({"<" + std::string(1, static_cast<char>(b)) + ">", "1" + std::string(1, static_cast<char>(b)), ""});
  QueryDrive c(users);
  DosRun r = c.Query({"--csv", "dump"});
  ASSERT_EQ(r.status, 0);
  std::string expected = "record,name_key,phone2_key,phone1_key,name,phone1,phone2\r\n";
  for (int b = 0; b < 256; ++b) {
    char escaped[5];
    snprintf(escaped, sizeof escaped, "\\x%02X", b);
    const std::string shown = b < 0x20 || b == 0x7F ? std::string(escaped) : std::string(1, static_cast<char>(b));
    const User& u = users[static_cast<size_t>(b)];
    const std::string quote = b == ',' || b == '"' ? "\"" : "";
    const std::string inner = b == '"' ? "\"\"" : shown;
    expected += std::to_string(b + 1) + "," + fixture_bbs::Hex(fixture_bbs::ReferenceKey(fixture_bbs::Upper(u.name))) +
                ",FFFFFFFF," + fixture_bbs::Hex(fixture_bbs::ReferenceKey(fixture_bbs::Digits(u.phone1))) + "," +
                quote + "<" + inner + ">" + quote + "," + (b == ' ' ? "\"1 \"" : quote + "1" + inner + quote) + ",\r\n";
  }
  EXPECT_EQ(r.out, expected);
}

// dups beyond its tables: more phone keys than one pass holds, more groups
// than it orders at once, numbers longer than a group keeps at hand; the
// same groups in the same order as on the other hosts.
TEST_F(Dos, QueryDupsOfManyUsers) {
  const std::vector<User> users = query_cases::ManyUsers(1200);
  QueryDrive c(users);
  DosRun r = c.Query({"--csv", "dups"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, CrLf(query_cases::ExpectedDupsCsv(users)));
  // One number shared by more records than a pass holds keys.
  std::vector<User> crowd = query_cases::ManyUsers(1100);
  for (User& u : crowd) u.phone2 = "555 0100";
  QueryDrive crowded(crowd);
  r = crowded.Query({"--csv", "dups"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, CrLf(query_cases::ExpectedDupsCsv(crowd)));
}

// Keys typed while the program runs are the program's: at its exit the
// keyboard buffer is emptied, so the next program (the shell, a batch file's
// next command) does not get them.
TEST_F(Dos, KeysTypedDuringTheRunAreNotLeftForTheNextProgram) {
  struct Case {
    const char* what;
    std::string args;
    std::vector<uint16_t> keys;
    int status;
  } cases[] = {
      {"a whole run", "C:\\BBS", Typed("DEL *.*") + std::vector<uint16_t>{kEnter}, 0},
      {"after the answer to the prompt", "", Typed("C:\\BBS") + std::vector<uint16_t>{kEnter} + Typed("dir"), 0},
      {"a failed run", "C:\\NONE", Typed("x"), 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DosDrive c;
    DosRun r = c.Run(k.args, {}, k.keys, 0, std::vector<std::string>{"KEYLEFT LEFT.TXT"});
    EXPECT_EQ(r.status, k.status) << r.out;
    EXPECT_EQ(ReadFile(c / "LEFT.TXT"), "0");
  }
}

}  // namespace
