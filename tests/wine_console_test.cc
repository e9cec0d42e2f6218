// The Windows build's console under Wine, inside tmux (which gives Wine a
// real console): banner, counter row, "Done", the prompt and its keys.
#include <unistd.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <fstream>
#include <cstdlib>
#include <vector>
#include <string>

#include "fixture_bbs.h"
#include "target.h"
#include "tmux_session.h"

namespace {

using fixture_bbs::Bbs;
using fixture_bbs::ExpectedIndex;
using fixture_bbs::kUsers;
using test_run::ReadFile;
using test_tmux::Quote;
using test_tmux::Session;

const std::string kAsk = "your ProBoard BBS: ";

// The shell command that starts a Windows program under Wine with only the
// variables given (`env` last, so that its own LANG wins). Wine needs a
// UTF-8 locale to map a host folder name that is not ASCII.
std::string WineRun(const std::string& program_and_args, const std::string& env = "") {
  std::string keep;
  for (const char* name : {"HOME", "WINEPREFIX", "WINEARCH", "PATH"})
    if (const char* value = std::getenv(name)) keep += std::string(name) + "=" + Quote(value) + " ";
  return "cd /tmp && env -i " + keep + "WINEDEBUG=-all LANG=C.UTF-8 " + env + " " +
         Quote(std::getenv("PHONEIDX_TEST_WINE")) + " " + program_and_args;
}

// The same for phoneidx.exe, or another program built beside it.
std::string WineCommand(const std::string& args, const std::string& env = "",
                        const std::string& exe = std::getenv("PHONEIDX_TEST_WINE_EXE")) {
  return WineRun(Quote(exe) + " " + args, env);
}

class WineConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_target::UnderWine()) GTEST_SKIP() << "no Windows build named";
    test_target::PrepareWine();
  }
};

TEST_F(WineConsole, BannerCounterAndDone) {
  Bbs bbs;
  Session s(WineCommand(Quote(test_target::ForProgram(bbs.home))));
  ASSERT_EQ(s.WaitExit(), 0) << s.Screen();
  EXPECT_EQ(s.Row(1), "Quilmore    - Phone number indexer  (C) 2026 the phoneidx developers");
  EXPECT_EQ(s.Row(2), "Version 2.0 - Can't be used with Quilmore prior to version 0.30final");
  EXPECT_EQ(s.Row(3), std::string(69, '-'));
  EXPECT_EQ(s.Row(5), "Writing PHONE.IDX");
  EXPECT_EQ(s.Row(6), "Processing user 3/3");
  EXPECT_EQ(s.Row(7), "Done");
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
}

// Outside the prompt Ctrl-C is the break: "^C" after the counter, 255.
TEST_F(WineConsole, CtrlCInTheLoop) {
  fixture_bbs::ZeroRecords bbs(3000000);
  Session s(WineCommand(Quote(test_target::ForProgram(bbs.home))));
  ASSERT_TRUE(s.WaitForText("/3000000")) << s.Screen();
  s.Keys("C-c");
  EXPECT_EQ(s.WaitExit(), 255) << s.Screen();
  const std::string row = s.Row(6);
  EXPECT_EQ(row.rfind("Processing user ", 0), 0u) << row;
  EXPECT_EQ(row.substr(row.size() - 10), "/3000000^C") << row;
}

TEST_F(WineConsole, PromptAndItsKeys) {
  // Keys sent by one call of tmux send-keys, and the answer shown after them:
  // the next keys go once it shows, as a user's would come after a look at
  // the screen (a lone Esc is told from a key's sequence by a short wait).
  struct Step {
    std::string keys;
    std::string shown;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"Backspace", {{"-l 'C:\\BBX'", "C:\\BBX"}, {"BSpace", "C:\\BB"}, {"-l S", "C:\\BBS"}}},
      {"Esc erases the line", {{"-l junk", "junk"}, {"Escape", ""}, {"-l ok", "ok"}}},
      {"Ctrl-A erases, Ctrl-F puts back", {{"-l abc", "abc"}, {"C-a", ""}, {"C-f", "abc"}}},
      {"Ctrl-S erases, Ctrl-D puts back one", {{"-l abc", "abc"}, {"C-s C-s C-d", "ab"}}},
      {"Ctrl-C and cursor keys are ignored", {{"-l ab", "ab"}, {"C-c Left Up F1", "ab"}, {"-l c", "abc"}}},
      {"126 keys at most", {{"-l " + std::string(130, 'x'), std::string(126, 'x')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(WineCommand(""));
    ASSERT_TRUE(s.WaitForText("your ProBoard BBS:")) << s.Screen();
    std::string want;
    for (const Step& step : c.steps) {
      s.Keys(step.keys);
      want = kAsk + step.shown;
      want.erase(want.find_last_not_of(' ') + 1);  // rows are captured without trailing blanks
      ASSERT_TRUE(s.WaitFor([&] { return s.Row(7) + s.Row(8) == want; })) << step.keys << "\n" << s.Screen();
    }
    s.Keys("Enter");
    EXPECT_EQ(s.WaitExit(), 3) << s.Screen();  // no such folder
    std::string rows = s.Row(7) + (want.size() > 80 ? s.Row(8) : "");
    EXPECT_EQ(rows.substr(0, want.size()), want) << s.Screen();
  }
}

// phoneidx-query.exe, built beside phoneidx.exe, on a console (code page
// 437 here): the names of USERS.BBS in the console's code page, ESC escaped.
TEST_F(WineConsole, QueryShowsNamesInTheConsolesCodePage) {
  std::string exe = std::getenv("PHONEIDX_TEST_WINE_EXE");
  exe = exe.substr(0, exe.find_last_of('/') + 1) + "phoneidx-query.exe";
  const std::vector<fixture_bbs::User> users = {{"Jos\x82 M\x81ller", "071", ""}, {"\xCD\xCD Sysop\x1B[2J", "071", ""}};
  Bbs bbs(users);
  const std::string index = ExpectedIndex(users);
  bbs_fixture::WriteFile(bbs.home + "/PHONE.IDX", bbs_fixture::Bytes(index.begin(), index.end()));
  // The terminal side is UTF-8; the console keeps its code page, 437.
  Session s(WineCommand("find 071 " + Quote(test_target::ForProgram(bbs.home)), "LANG=C.UTF-8", exe));
  ASSERT_EQ(s.WaitExit(), 0) << s.Screen();
  EXPECT_EQ(s.Row(1), "Record  Name             Phone1  Phone2");
  EXPECT_EQ(s.Row(2), "     1  José Müller      071");
  EXPECT_EQ(s.Row(3), "     2  ══ Sysop\\x1B[2J  071");
}

// The console's modes before and after, read by console_mode.exe (built
// beside phoneidx.exe) in the same console, on each way out that Wine can
// drive within one cmd (a Ctrl-C would end cmd's batch too): "Done", with
// and without the prompt, and a failed step after the prompt. Keys typed
// during the run are not left for the next program: cmd's `set /p` after
// the run gets none of them.
TEST_F(WineConsole, ModesPutBackAndTypeaheadDropped) {
  const std::string exe = std::getenv("PHONEIDX_TEST_WINE_EXE");
  const std::string probe = exe.substr(0, exe.find_last_of('/') + 1) + "console_mode.exe";
  if (access(probe.c_str(), R_OK) != 0) GTEST_SKIP() << "no console_mode.exe beside " << exe;
  struct Case {
    const char* what;
    bool with_home;
    long records;  // sparse zero records after the fixture's
    // After the prompt or the counter shows: tmux send-keys arguments, and
    // what the screen shows once they are taken ("": nothing to see).
    std::vector<std::pair<std::string, std::string>> keys;
    int status;
  } cases[] = {
      {"Done", true, 0, {}, 0},
      {"a failed step after the prompt", false, 0, {{"-l 'Z:\\nothere'", "Z:\\nothere"}, {"Enter", ""}}, 3},
      {"Done after the prompt, keys typed during the run", false, 2000000,
       {{"-l 'HOME'", "HOME"}, {"Enter", "Processing user"}, {"-l typed", ""}, {"Enter", ""}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    if (c.records > 0) {
      ASSERT_EQ(truncate((bbs.home + "/MSGBASE/USERS.BBS").c_str(), 1016L * c.records), 0);
    }
    const std::string home = test_target::ForProgram(bbs.home);
    const std::string dir = test_target::ForProgram(bbs.dir.path());
    // cmd reads its batch in the console's code page: the programs are
    // copied beside it, so that the batch names them in ASCII wherever the
    // build lies.
    for (const std::string& program : {probe, exe}) {
      std::ifstream from(program, std::ios::binary);
      std::ofstream(bbs.dir.path() + program.substr(program.find_last_of('/')), std::ios::binary) << from.rdbuf();
    }
    const std::string probe_exe = "\"" + dir + "\\console_mode.exe\"";
    std::ofstream(bbs.dir.path() + "/t.cmd")
        << "@echo off\r\n"
        << probe_exe << " > \"" << dir << "\\before.txt\"\r\n"
        << "\"" << dir << "\\phoneidx.exe\"" << (c.with_home ? " " + home : "") << "\r\n"
        << "echo rc=!ERRORLEVEL!\r\n"
        << probe_exe << " > \"" << dir << "\\after.txt\"\r\n"
        << "set /p LEFT=left: \r\n"
        << "echo got[!LEFT!]\r\n";
    Session s(WineRun("cmd /v:on /c " + Quote(dir + "\\t.cmd")));
    ASSERT_TRUE(s.WaitForText(c.with_home ? "Writing PHONE.IDX" : "your ProBoard BBS:")) << s.Screen();
    for (const auto& step : c.keys) {
      std::string keys = step.first, shown = step.second;
      for (std::string* text : {&keys, &shown}) {
        size_t at = text->find("HOME");
        if (at != std::string::npos) text->replace(at, 4, home);
      }
      s.Keys(keys);
      if (!shown.empty()) {
        ASSERT_TRUE(s.WaitForText(shown)) << s.Screen();
      }
    }
    ASSERT_TRUE(s.WaitForText("left:", 60000)) << s.Screen();
    s.Keys("Enter");
    ASSERT_TRUE(s.WaitForText("got[", 10000)) << s.Screen();
    EXPECT_NE(s.Screen().find("rc=" + std::to_string(c.status)), std::string::npos) << s.Screen();
    EXPECT_NE(s.Screen().find("got[]"), std::string::npos) << s.Screen();
    const std::string before = ReadFile(bbs.dir.path() + "/before.txt");
    EXPECT_NE(before.find("in "), std::string::npos) << before;
    EXPECT_EQ(ReadFile(bbs.dir.path() + "/after.txt"), before);
  }
}

}  // namespace
