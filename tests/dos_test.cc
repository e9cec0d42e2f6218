// PHONEIDX.COM under DOSBox, driven by the project's own DOS helpers:
// KEYFEED answers the keyboard from a list, RUNRC runs the program and
// records its exit status, SCRDUMP writes the text screen to a file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fixture_bbs.h"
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
    for (const char* tool : {"PHONEIDX.COM", "RUNRC.COM", "SCRDUMP.COM", "KEYFEED.COM", "KEYLEFT.COM"}) {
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
  DosRun Run(const std::string& args, const std::vector<std::string>& setup = {},
             const std::vector<uint16_t>& keys = {}, int break_ticks = 0) const {
    return Run(args, setup, keys, break_ticks, {});
  }
  // `after`: batch lines run after the program, before the screen is read.
  DosRun Run(const std::string& args, const std::vector<std::string>& setup, const std::vector<uint16_t>& keys,
             int break_ticks, const std::vector<std::string>& after) const {
    std::string key_bytes;
    for (uint16_t k : keys) key_bytes += std::string{static_cast<char>(k & 0xFF), static_cast<char>(k >> 8)};
    bbs_fixture::WriteFile(c_ / "KEYS.BIN", Bytes(key_bytes.begin(), key_bytes.end()));
    std::ofstream conf(c_ / "dosbox.conf");
    conf << "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncycles=max\n"
         << "[autoexec]\n@echo off\nmount c " << c_.path() << " > NUL\nc:\n";
    for (const std::string& line : setup) conf << line << "\n";
    conf << "cls\n";
    if (!keys.empty() || break_ticks) conf << "KEYFEED KEYS.BIN " << break_ticks << "\n";
    conf << "RUNRC RC.TXT PHONEIDX.COM" << (args.empty() ? "" : " " + args) << " > OUT.TXT\n";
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
    DosRun r = c.Run(k.args, {}, k.keys, 0, {"KEYLEFT LEFT.TXT"});
    EXPECT_EQ(r.status, k.status) << r.out;
    EXPECT_EQ(ReadFile(c / "LEFT.TXT"), "0");
  }
}

}  // namespace
