// The dialogue on a real pseudo-terminal, read back from a terminal
// emulator's screen.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_bbs.h"
#include "pty_session.h"
#include "tmux_session.h"

namespace {

using fixture_bbs::Bbs;
using fixture_bbs::ExpectedIndex;
using fixture_bbs::kUsers;
using test_pty::Session;
using test_run::ReadFile;
using test_run::TempDir;

const char kProgram[] = PHONEIDX_BINARY;
const std::string kBanner1 = "Quilmore    - Phone number indexer  (C) 2026 the phoneidx developers";
const std::string kBanner2 = "Version 2.0 - Can't be used with Quilmore prior to version 0.30final";
const std::string kRule(69, '-');
const std::string kAsk = "your ProBoard BBS: ";

// Screen rows are read without their trailing blanks.
std::string Trimmed(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

TEST(Console, BannerCounterAndDoneOnTheScreen) {
  Bbs bbs;
  Session s;
  s.Preload("$ phoneidx\r\n");  // the banner starts wherever the cursor is
  s.Start(kProgram, {bbs.home}, {});
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Row(1), "$ phoneidx");
  EXPECT_EQ(s.Row(2), kBanner1);
  EXPECT_EQ(s.Row(3), kBanner2);
  EXPECT_EQ(s.Row(4), kRule);
  EXPECT_EQ(s.Row(5), "");
  EXPECT_EQ(s.Row(6), "Writing PHONE.IDX");
  EXPECT_EQ(s.Row(7), "Processing user 3/3");
  EXPECT_EQ(s.Row(8), "Done");
  EXPECT_EQ(s.Row(9), "");
  EXPECT_EQ(s.Cursor().row, 9);  // after the closing empty line
  EXPECT_EQ(s.Cursor().col, 0);
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_TRUE(s.ModesRestored());
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
}

// Near the bottom the screen scrolls; the counter must stay on its row.
TEST(Console, CounterSurvivesScrolling) {
  Bbs bbs;
  Session s(8, 80);
  s.Preload("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
  s.Start(kProgram, {bbs.home}, {});
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Row(5), "Processing user 3/3");
  EXPECT_EQ(s.Row(6), "Done");
}

TEST(Console, RunErrorBeginsWhereTheCursorStands) {
  Bbs bbs;
  unlink((bbs.home + "/MSGBASE/USERS.BBS").c_str());
  Session s;
  s.Start(kProgram, {bbs.home}, {});
  ASSERT_EQ(s.WaitExit(), 2);
  EXPECT_EQ(s.Stdout(), "Runtime error 002 at 0002:0001.\n");
  EXPECT_EQ(s.Row(5), "Writing PHONE.IDX");
  EXPECT_TRUE(s.ModesRestored());
}

// The prompt's keys, each case its own run. The answer ends up on the
// screen; the run then looks for CONFIG.PRO there.
TEST(Console, PromptEditingKeys) {
  struct Case {
    const char* what;
    std::string keys;
    std::string shown;
    int status = 3;  // no such folder on drive C: (or here)
  } cases[] = {
      {"plain", "C:\\BBS", "C:\\BBS"},
      {"Backspace as DEL and as BS", "C:\\BBXY\x7f\x08S", "C:\\BBS"},
      {"Ctrl-S erases one", "C:\\BBSS\x13", "C:\\BBS"},
      {"Esc erases the line", "junk\x1b", "", 2},  // "\" then: no CONFIG.PRO at the root
      {"Ctrl-A erases the line", "junk\x01" "C:\\BBS", "C:\\BBS"},
      {"Ctrl-D puts back one", "C:\\BBS\x08\x08\x08\x04", "C:\\B"},
      {"Ctrl-F puts back all", "C:\\BBS\x01\x06", "C:\\BBS"},
      {"put back stops at the first place never typed", "AB\x08\x08X\x06", "XB"},
      {"cursor and function keys are ignored", "C:\\\x1b[A\x1b[D\x1bOP\x1b[15~BBS", "C:\\BBS"},
      {"Ctrl-C, Ctrl-Z and Tab are ignored", "C:\\\x03\x1a\tBBS", "C:\\BBS"},
      {"a trailing blank is kept", "C:\\BBS ", "C:\\BBS "},
      {"UTF-8 is erased a whole character at a time", "C:\\B\xc3\xa9\x08" "BS", "C:\\BBS"},
      {"UTF-8 is kept", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      // A fast typist, a paste or a script sends Esc and the next key together.
      {"Esc then a key at once", "junk\x1b" "C:\\BBS", "C:\\BBS"},
      {"Alt-letter is Esc, then the letter", "junk\x1bx", "x"},
      {"bracketed-paste markers are ignored", "\x1b[200~C:\\BBS\x1b[201~", "C:\\BBS"},
      {"unknown sequences are ignored whole", "C:\\\x1b[1;5A\x1b[?1;2c\x1b[2 qBBS", "C:\\BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;  // drive C:
    Session s;
    s.Start(kProgram, {}, {{"PHONEIDX_DRIVE_C", root.path()}});
    ASSERT_TRUE(s.WaitForText("your ProBoard BBS:"));
    EXPECT_EQ(s.Row(6), "No ProBoard environnement variable found. Please type the complete path of");
    EXPECT_TRUE(s.WaitFor([&] { return s.InRawMode(); }));
    s.Send(c.keys);
    // Enter only once the keys are shown: a lone Esc is told from a key's
    // sequence by a short wait, as a user's next key would come later.
    EXPECT_TRUE(s.WaitFor([&] { return s.Row(7) == Trimmed(kAsk + c.shown); })) << s.Row(7);
    s.Send("\r");
    EXPECT_EQ(s.WaitExit(), c.status);
    EXPECT_EQ(s.Row(7), Trimmed(kAsk + c.shown));
    EXPECT_EQ(s.Cursor().row, 7);  // Enter moved to the next row
    char line[64];
    snprintf(line, sizeof line, "Runtime error %03d at 0001:0001.\n", c.status);
    EXPECT_EQ(s.Stdout(), line);
    EXPECT_TRUE(s.ModesRestored());
  }
}

TEST(Console, TypedAnswerIsTheHome) {
  TempDir root;
  Bbs bbs;
  Session s;
  s.Start(kProgram, {}, {{"PHONEIDX_DRIVE_C", bbs.dir.path()}});
  ASSERT_TRUE(s.WaitForText("your ProBoard BBS:"));
  s.Send("c:\\bbs\n");  // LF is Enter as well
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Row(7), kAsk + "c:\\bbs");
  EXPECT_EQ(s.Row(8), "Processing user 3/3");
  EXPECT_EQ(s.Row(9), "Done");
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
}

// 126 characters fit; the 127th is neither shown nor kept. The answer wraps
// onto a second row, and erasing comes back across it.
TEST(Console, AnswerHoldsAtMost126Characters) {
  TempDir root;
  Session s;
  s.Start(kProgram, {}, {{"PHONEIDX_DRIVE_C", root.path()}});
  ASSERT_TRUE(s.WaitForText("your ProBoard BBS:"));
  s.Send(std::string(130, 'x'));
  const std::string full = kAsk + std::string(126, 'x');
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(7) + s.Row(8) == full; }));
  s.Send("\x7f");
  EXPECT_TRUE(s.WaitFor([&] { return s.Row(7) + s.Row(8) == kAsk + std::string(125, 'x'); }));
  s.Send("yz");  // the first fits, the second does not
  EXPECT_TRUE(s.WaitFor([&] { return s.Row(7) + s.Row(8) == kAsk + std::string(125, 'x') + "y"; }));
  s.Send(std::string(70, '\x7f'));
  EXPECT_TRUE(s.WaitFor([&] { return s.Row(7) == kAsk + std::string(56, 'x') && s.Row(8).empty(); }));
  s.Send("\r");
  EXPECT_EQ(s.WaitExit(), 3);
  EXPECT_TRUE(s.ModesRestored());
}

// Ctrl-C during the record loop: "^C" after the counter, 255, no stdout,
// and PHONE.IDX a true prefix of the full index.
TEST(Console, BreakDuringTheLoop) {
  const long long records = 3000000;
  fixture_bbs::ZeroRecords bbs(records);
  Session s;
  s.Start(kProgram, {bbs.home}, {});
  ASSERT_TRUE(s.WaitForText("/3000000"));
  s.Send("\x03");
  ASSERT_EQ(s.WaitExit(), 255);
  EXPECT_EQ(s.Stdout(), "");
  std::string counter_row = s.Row(6);
  ASSERT_EQ(counter_row.rfind("Processing user ", 0), 0u) << counter_row;
  EXPECT_EQ(counter_row.substr(counter_row.size() - 10), "/3000000^C") << counter_row;
  EXPECT_EQ(s.Cursor().row, 6);
  EXPECT_EQ(s.Cursor().col, 0);
  EXPECT_TRUE(s.ModesRestored());
  const std::string index = ReadFile(bbs.home + "/PHONE.IDX");
  EXPECT_LT(index.size(), 4u + 12u * records);
  EXPECT_TRUE(fixture_bbs::IsZeroRecordPrefix(index));
}

// At the prompt the terminal's quit key (Ctrl-\) is the break.
TEST(Console, QuitKeyAtThePromptIsTheBreak) {
  Session s;
  s.Start(kProgram, {}, {});
  ASSERT_TRUE(s.WaitForText("your ProBoard BBS:"));
  s.Send("abc\x1c");
  ASSERT_EQ(s.WaitExit(), 255);
  EXPECT_EQ(s.Row(7), kAsk + "abc^C");
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_TRUE(s.ModesRestored());
}

// Every signal that ends a program by default (and can be caught) puts the
// terminal back, every setting of it, and still ends the program by itself,
// so the exit status the shell sees is that signal's.
TEST(Console, TerminationAtThePromptRestoresTheTerminal) {
  // SIGHUP at the prompt is a hang-up: see below.
  const int signals[] = {SIGTERM, SIGALRM, SIGUSR1,   SIGUSR2, SIGSEGV, SIGBUS,   SIGABRT,  SIGFPE,
                         SIGILL,  SIGTRAP, SIGSYS,    SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                         SIGSTKFLT, SIGPWR, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  for (int sig : signals) {
#ifdef PHONEIDX_TEST_EMULATED
    // qemu-user (7.2) does not pass SIGRTMAX on to the program it runs.
    if (sig == SIGRTMAX) continue;
#endif
    SCOPED_TRACE(sig);
    Session s;
    s.Start(kProgram, {}, {});
    ASSERT_TRUE(s.WaitForText("your ProBoard BBS:"));
    ASSERT_TRUE(s.WaitFor([&] { return s.InRawMode(); }));
    s.Send("abc");
    ASSERT_TRUE(s.WaitForText(kAsk + "abc"));
    kill(s.Pid(), sig);
    EXPECT_EQ(s.WaitExit(), 128 + sig);
    EXPECT_TRUE(s.ModesRestored()) << s.Settings();
    EXPECT_EQ(s.Stdout(), "");
  }
}

// From the banner on, keys typed are not echoed: during the run they would
// break the counter's row. At exit they are thrown away, so the shell never
// gets them either.
TEST(Console, KeysTypedDuringTheRunAreNeitherShownNorKept) {
  const long records = 400000;
  fixture_bbs::ZeroRecords bbs(records);
  Session s;
  s.Start(kProgram, {bbs.home}, {});
  ASSERT_TRUE(s.WaitForText("Processing user"));
  EXPECT_FALSE(s.Echoes());
  s.Send("abc\rrm -rf x\r");
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Row(6), "Processing user 400000/400000");
  EXPECT_EQ(s.Row(7), "Done");
  EXPECT_EQ(s.ScreenText().find("abc"), std::string::npos) << s.ScreenText();
  EXPECT_EQ(s.InputQueued(), 0);
  EXPECT_TRUE(s.ModesRestored()) << s.Settings();
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX").size(), 4u + 12u * records);
}

// Ctrl-S (XOFF) must not hold the output back while the program owns the
// terminal: a break from outside still ends the run at once, with "^C".
TEST(Console, CtrlSDoesNotHoldBackABreak) {
  fixture_bbs::ZeroRecords bbs(3000000);
  Session s;
  s.Start(kProgram, {bbs.home}, {});
  ASSERT_TRUE(s.WaitForText("/3000000"));
  // The newline after it shows when the terminal has taken the Ctrl-S: a
  // whole line is then waiting to be read.
  s.Send("\x13\n");
  ASSERT_TRUE(s.WaitFor([&] { return s.InputQueued() > 0; }));
  kill(s.Pid(), SIGINT);
  ASSERT_EQ(s.WaitExit(), 255);  // held back, it would never end
  const std::string row = s.Row(6);
  EXPECT_EQ(row.substr(row.size() - 10), "/3000000^C") << row;
  EXPECT_TRUE(s.ModesRestored()) << s.Settings();
}

// On a window narrower than the counter's line the counter is cut at the
// right edge (narrower than its column: drawn from the row's start) and
// never wraps; the width is read again when the window is resized.
TEST(Console, CounterStaysOnItsRowWhateverTheWidth) {
  struct Case {
    const char* what;
    int columns;
    long records;
    std::string rows;  // the counter's row or rows and "Done" (the banner wraps as any text does)
  } cases[] = {
      {"24 columns: the counter is cut", 24, 300000, "\nProcessing user 300000/3\nDone\n"},
      {"12 columns: narrower than the counter's column", 12, 3000, "\nProcessing u\n3000/3000\nDone\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture_bbs::ZeroRecords bbs(c.records);
    Session s(40, c.columns);
    s.Start(kProgram, {bbs.home}, {});
    ASSERT_EQ(s.WaitExit(), 0);
    EXPECT_NE(s.ScreenText().find(c.rows), std::string::npos) << s.ScreenText();
  }
  {
    SCOPED_TRACE("resized during the run");
    fixture_bbs::ZeroRecords bbs(400000);
    Session s(24, 80);
    s.Start(kProgram, {bbs.home}, {});
    ASSERT_TRUE(s.WaitForText("/400000"));
    s.Resize(24, 22);
    ASSERT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(s.Row(6), "Processing user 400000");
    EXPECT_EQ(s.Row(7), "Done");
  }
}

// A hang-up before Enter: the half-typed answer is no answer, whether the
// terminal closes (SIGHUP, or with SIGHUP ignored by the caller, as under
// nohup, the end of the keyboard) or SIGHUP comes from outside. The run ends
// as at a break, with 255, and no file is opened.
TEST(Console, HangUpAtThePromptTakesNoAnswer) {
  struct Case {
    const char* what;
    std::string trap;
    bool close_terminal;  // else kill -HUP, the terminal still there
  } cases[] = {
      {"the terminal closes", "", true},
      {"the terminal closes, SIGHUP ignored by the caller", "trap '' HUP; ", true},
      {"SIGHUP from outside", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    Session s;
    s.Start("/bin/sh", {"-c", c.trap + "exec \"$0\"", kProgram}, {{"PHONEIDX_DRIVE_C", bbs.dir.path()}});
    ASSERT_TRUE(s.WaitForText("your ProBoard BBS:"));
    s.Send("c:\\bbs");
    ASSERT_TRUE(s.WaitForText(kAsk + "c:\\bbs"));
    if (c.close_terminal) {
      s.HangUp();
    } else {
      kill(s.Pid(), SIGHUP);
    }
    EXPECT_EQ(s.WaitExit(), 255);
    EXPECT_EQ(s.Stdout(), "");
    EXPECT_FALSE(test_run::Exists(bbs.home + "/PHONE.IDX"));
    if (!c.close_terminal) {
      EXPECT_EQ(s.Row(7), kAsk + "c:\\bbs^C");
      EXPECT_TRUE(s.ModesRestored()) << s.Settings();
    }
  }
}

// Busy loops on every processor while this lives: a race's narrow window
// opens wide when the program and the closing side lose their processors at
// random, as on a loaded machine.
class BusyLoops {
 public:
  BusyLoops() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    for (long k = 0; k < (n > 0 ? n : 2); ++k) {
      pid_t pid = fork();
      if (pid == 0)
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The same hang-up before Enter, however it meets the keys: the kernel wakes
// the program's read (the end of the keyboard) before it sends SIGHUP, and a
// shell that gets the SIGHUP passes it on later still, so the signal may come
// once the prompt has been left. Every round must end as a break: 255, no
// "Runtime error" line, no file opened.
TEST(Console, HangUpRacingTheKeysAlwaysEndsAsABreak) {
  struct Case {
    const char* what;
    std::string shell;  // runs the program, "$0"; empty: a job of a shell
    std::string keys;   // sent just before the hang-up
    bool close_terminal;  // else kill -HUP
  } cases[] = {
      {"the terminal closes while keys arrive", "exec \"$0\"", "abcdefghijklmnopqrstuvwxyz0123456789", true},
      {"the terminal closes inside an escape sequence", "exec \"$0\"", "ab\x1b[1", true},
      {"SIGHUP inside an escape sequence", "exec \"$0\"", "ab\x1b[1", false},
      {"the keyboard ends inside an escape sequence, SIGHUP ignored", "trap '' HUP; exec \"$0\"", "ab\x1b[1", true},
      {"the terminal closes and the shell passes its SIGHUP on", "", "abcdefghijklmnopqrstuvwxyz0123456789", true},
  };
  const int kRounds = 60;  // with the load below, enough that a lost race shows in every run
  BusyLoops load;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int failed = 0;
    std::string first;
    for (int round = 1; round <= kRounds; ++round) {
      Bbs bbs;
      Session s;
      if (c.shell.empty()) {
        s.Start(kProgram, {}, {{"PHONEIDX_DRIVE_C", bbs.dir.path()}}, "", Session::As::kForegroundJob);
      } else {
        s.Start("/bin/sh", {"-c", c.shell, kProgram}, {{"PHONEIDX_DRIVE_C", bbs.dir.path()}});
      }
      ASSERT_TRUE(s.WaitForText("your ProBoard BBS:")) << s.ScreenText();
      s.Send(c.keys);
      if (c.close_terminal) {
        s.HangUp();
      } else {
        kill(s.Pid(), SIGHUP);
      }
      const int status = s.WaitExit();
      const bool opened = test_run::Exists(bbs.home + "/PHONE.IDX");
      if (status == 255 && s.Stdout().empty() && !opened) continue;
      if (failed++ == 0)
        first = "round " + std::to_string(round) + ": status " + std::to_string(status) + ", standard output \"" +
                s.Stdout() + "\"" + (opened ? ", PHONE.IDX made" : "");
    }
    EXPECT_EQ(failed, 0) << "of " << kRounds << " rounds; the first: " << first;
  }
}

// A caller that ignores SIGINT, SIGQUIT, SIGHUP or SIGTERM (nohup, `trap ''
// INT`, a batch runner) keeps its choice: those signals, from outside or
// from the keyboard, change nothing. A signal that is still caught breaks.
TEST(Console, SignalsTheCallerIgnoredStayIgnored) {
  const long records = 600000;
  struct Case {
    const char* what;
    std::string trap;
    std::vector<int> sent;
    std::string keys;  // typed during the run
    int status;
  } cases[] = {
      {"all four ignored: the run ends with Done", "trap '' INT QUIT HUP TERM; ", {SIGINT, SIGQUIT, SIGHUP, SIGTERM},
       "\x03\x1c", 0},
      {"only INT ignored: QUIT still breaks", "trap '' INT; ", {SIGINT, SIGQUIT}, "\x03", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture_bbs::ZeroRecords bbs(records);
    Session s;
    s.Start("/bin/sh", {"-c", c.trap + "exec \"$0\" \"$1\"", kProgram, bbs.home}, {});
    ASSERT_TRUE(s.WaitForText("/600000"));
    s.Send(c.keys);
    usleep(100000);
    for (int sig : c.sent) {
      kill(s.Pid(), sig);
      usleep(50000);
    }
    ASSERT_EQ(s.WaitExit(), c.status);
    const std::string index = ReadFile(bbs.home + "/PHONE.IDX");
    EXPECT_TRUE(fixture_bbs::IsZeroRecordPrefix(index));
    if (c.status == 0) {
      EXPECT_EQ(s.Row(6), "Processing user 600000/600000");
      EXPECT_EQ(index.size(), 4u + 12u * records);
    } else {
      const std::string row = s.Row(6);
      EXPECT_EQ(row.substr(row.size() - 9), "/600000^C") << row;
      EXPECT_LT(index.size(), 4u + 12u * records);
    }
    EXPECT_TRUE(s.ModesRestored()) << s.Settings();
  }
  {
    SCOPED_TRACE("QUIT ignored: the quit key at the prompt is an ignored key");
    TempDir root;
    Session s;
    s.Start("/bin/sh", {"-c", "trap '' QUIT; exec \"$0\"", kProgram}, {{"PHONEIDX_DRIVE_C", root.path()}});
    ASSERT_TRUE(s.WaitForText("your ProBoard BBS:"));
    s.Send("C:\\\x1c" "BBS\r");
    EXPECT_EQ(s.WaitExit(), 3);
    EXPECT_EQ(s.Row(7), kAsk + "C:\\BBS");
  }
}

// Stopped and resumed (kill -TSTP at the prompt, Ctrl-Z during the run,
// then `fg`): the terminal is the shell's while stopped, and the program's
// again after, with the line drawn again as it stood below what the shell
// wrote, so that editing keys work and the counter keeps its row.
const std::string kShellAfterStop = "\r\n[1]+  Stopped    phoneidx\r\n$ fg\r\nphoneidx\r\n";

TEST(Console, StopAndResumeAtThePrompt) {
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(sig);
    Bbs bbs;
    Session s;
    s.Start(kProgram, {}, {{"PHONEIDX_DRIVE_C", bbs.dir.path()}}, "", Session::As::kForegroundJob);
    ASSERT_TRUE(s.WaitForText("your ProBoard BBS:"));
    s.Send("c:\\bb");
    ASSERT_TRUE(s.WaitForText(kAsk + "c:\\bb"));
    const pid_t program = s.ProgramPid();
    kill(program, sig);
    ASSERT_TRUE(s.WaitFor([&] { return s.Stopped(program); }));
    EXPECT_TRUE(s.ModesRestored()) << s.Settings();
    s.WriteAsOthers(kShellAfterStop);
    kill(program, SIGCONT);
    ASSERT_TRUE(s.WaitFor([&] { return s.Row(11) == kAsk + "c:\\bb"; })) << s.ScreenText();
    EXPECT_TRUE(s.InRawMode());
    s.Send("x\x7fs\r");
    ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
    EXPECT_EQ(s.Row(11), kAsk + "c:\\bbs");
    EXPECT_EQ(s.Row(12), "Processing user 3/3");
    EXPECT_EQ(s.Row(13), "Done");
    EXPECT_TRUE(s.ModesRestored()) << s.Settings();
    EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
  }
}

TEST(Console, StopAndResumeDuringTheRun) {
  fixture_bbs::ZeroRecords bbs(400000);
  Session s;
  s.Start(kProgram, {bbs.home}, {}, "", Session::As::kForegroundJob);
  ASSERT_TRUE(s.WaitForText("/400000"));
  const pid_t program = s.ProgramPid();
  s.Send("\x1a");
  ASSERT_TRUE(s.WaitFor([&] { return s.Stopped(program); }));
  EXPECT_TRUE(s.ModesRestored()) << s.Settings();
  s.WriteAsOthers(kShellAfterStop);
  kill(program, SIGCONT);
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(s.Row(10), "Processing user 400000/400000") << s.ScreenText();
  EXPECT_EQ(s.Row(11), "Done");
  EXPECT_TRUE(s.ModesRestored()) << s.Settings();
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX").size(), 4u + 12u * 400000);
}

// Started in the background (`phoneidx HOME &`), the program leaves the
// terminal to the shell: it is not stopped for changing the modes, it
// changes none, and the keys typed meanwhile stay the shell's (echoed by the
// terminal as always in the background).
TEST(Console, InTheBackgroundTheTerminalIsLeftAlone) {
  fixture_bbs::ZeroRecords bbs(200000);
  Session s;
  s.Start(kProgram, {bbs.home}, {}, "", Session::As::kBackgroundJob);
  ASSERT_TRUE(s.WaitForText("Processing user"));
  EXPECT_TRUE(s.Echoes());
  s.Send("ls\r");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("200000/200000\nDone\n"), std::string::npos) << s.ScreenText();
  EXPECT_TRUE(s.ModesRestored()) << s.Settings();
  EXPECT_EQ(s.InputQueued(), 3);  // "ls" and the line's end, for the shell
}

// The same in a real shell with job control (bash in tmux), as a sysop
// would do it: stopped at the prompt from another window, `fg`, the answer
// finished with editing keys. (Whether the settings are put back is checked
// on the bare pseudo-terminal above: bash puts its own back anyway.)
TEST(Console, StopAndFgInABash) {
  Bbs bbs;
  TempDir work;
  // fg echoes the command line, which must fit on one row: the program is
  // started by a short link, wherever the build lies.
  const std::string program = work / "p";
  ASSERT_EQ(symlink(kProgram, program.c_str()), 0);
  test_tmux::Session t("env -i PATH=/usr/bin:/bin TERM=xterm PS1='$ ' bash --norc --noprofile -i");
  ASSERT_TRUE(t.WaitForText("$")) << t.Screen();  // trailing blanks are not captured
  t.Literal("echo $$ > " + work / "bash.pid; clear");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor([&] { return test_run::Exists(work / "bash.pid") && t.Screen().find("clear") == std::string::npos; }));
  t.Literal("PHONEIDX_DRIVE_C=" + bbs.dir.path() + " " + program);
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText("your ProBoard BBS:")) << t.Screen();
  t.Literal("c:\\bb");
  ASSERT_TRUE(t.WaitForText(kAsk + "c:\\bb")) << t.Screen();
  const std::string bash_pid = Trimmed(ReadFile(work / "bash.pid").substr(0, ReadFile(work / "bash.pid").find('\n')));
  ASSERT_EQ(std::system(("pkill -TSTP -P " + bash_pid).c_str()), 0);
  ASSERT_TRUE(t.WaitForText("Stopped")) << t.Screen();
  t.Literal("fg");
  t.Keys("Enter");
  // fg echoes the command, and the program draws its line below it.
  ASSERT_TRUE(t.WaitFor([&] { return t.Screen().find(program + "\n" + kAsk + "c:\\bb\n") != std::string::npos; }))
      << t.Screen();
  t.Literal("x");
  t.Keys("BSpace");
  t.Literal("s");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText("Done")) << t.Screen();
  EXPECT_NE(t.Screen().find(kAsk + "c:\\bbs\nProcessing user 3/3\nDone\n"), std::string::npos) << t.Screen();
  EXPECT_EQ(ReadFile(bbs.home + "/PHONE.IDX"), ExpectedIndex(kUsers));
}

}  // namespace
