// Runs a program with a pseudo-terminal as its controlling terminal and
// renders what it writes there with libvterm, so that tests read the screen
// as a user would see it. Standard input and output are not the terminal:
// stdin is empty and stdout is collected apart.
#ifndef PHONEIDX_TESTS_PTY_SESSION_H
#define PHONEIDX_TESTS_PTY_SESSION_H

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_program.h"

namespace test_pty {

inline long long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

class Session {
 public:
  Session(int rows = 24, int cols = 80) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Session() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (out_fd_ >= 0) close(out_fd_);
    vterm_free(vt_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Text already on the screen before the program starts (as a shell
  // prompt and earlier output would be).
  void Preload(const std::string& text) { vterm_input_write(vt_, text.data(), text.size()); }

  // How the program is started: alone, as the session's leader; or as a
  // job-control shell starts a job, in a process group of its own under a
  // parent that stays in the session (so that a stop signal really stops it:
  // the kernel ignores those in an orphaned group), in the foreground or in
  // the background (`&`). For a job, ProgramPid() is the program's and Pid()
  // the parent's; the parent passes a SIGHUP on to the job, as a shell does.
  enum class As { kAlone, kForegroundJob, kBackgroundJob };
  void Start(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const std::string& cwd = "", As as = As::kAlone) {
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    tcgetattr(slave_, &initial_);
    initial_settings_ = SettingsOf(initial_);
    int out_pipe[2];
    if (pipe(out_pipe) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      setsid();
      test_run::DefaultSignals();
      ioctl(slave_, TIOCSCTTY, 0);
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(out_pipe[1], 1);
      dup2(null_fd, 2);
      for (int fd = 3; fd < 1024; ++fd) close(fd);  // only 0, 1 and 2 go to the program
      if (as != As::kAlone) {
        pid_t job = fork();
        if (job < 0) _exit(126);
        if (job > 0) {
          // As a login shell does at a hang-up: its own SIGHUP passed on to the job.
          static pid_t the_job;
          the_job = job;
          signal(SIGHUP, [](int) { kill(the_job, SIGHUP); });
          int wstatus;
          while (waitpid(job, &wstatus, 0) != job) {
          }
          _exit(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus));
        }
        setpgid(0, 0);
        if (as == As::kForegroundJob) {
          sigset_t ttou, old;
          sigemptyset(&ttou);
          sigaddset(&ttou, SIGTTOU);
          sigprocmask(SIG_BLOCK, &ttou, &old);
          int tty = open("/dev/tty", O_RDWR);
          tcsetpgrp(tty, getpid());
          close(tty);
          sigprocmask(SIG_SETMASK, &old, nullptr);
        }
      }
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      std::vector<std::string> strings;
      for (const auto& kv : env) strings.push_back(kv.first + "=" + kv.second);
      std::vector<char*> envp, argv;
      for (auto& s : strings) envp.push_back(&s[0]);
      envp.push_back(nullptr);
      std::string prog = program;
      argv.push_back(&prog[0]);
      std::vector<std::string> a = args;
      for (auto& s : a) argv.push_back(&s[0]);
      argv.push_back(nullptr);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    close(out_pipe[1]);
    out_fd_ = out_pipe[0];
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }

  void Send(const std::string& keys) {
    size_t at = 0;
    while (at < keys.size()) {
      ssize_t n = write(master_, keys.data() + at, keys.size() - at);
      if (n > 0) at += static_cast<size_t>(n);
      else Pump(10);
    }
  }

  // Feeds the emulator until `done` holds or `ms` pass; true if it held.
  bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    long long until = NowMs() + ms;
    while (!done()) {
      if (NowMs() > until) return false;
      Pump(20);
    }
    return true;
  }
  bool WaitForText(const std::string& text, int ms = 30000) {
    return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, ms);
  }
  // Waits for the exit and drains the last output; the exit status, or
  // 128 + the signal, or -1 on a time-out.
  int WaitExit(int ms = 60000) {
    if (!WaitFor([&] { return exited_; }, ms)) return -1;
    Pump(0);
    return status_;
  }

  std::string Row(int row) const {  // counted from 1, trailing blanks dropped
    char buffer[1024];
    VTermRect rect = {row - 1, row, 0, cols_};
    size_t n = vterm_screen_get_text(screen_, buffer, sizeof buffer, rect);
    std::string text(buffer, n);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  std::string ScreenText() const {
    std::string all;
    for (int r = 1; r <= rows_; ++r) all += Row(r) + "\n";
    return all;
  }
  VTermPos Cursor() const {  // counted from 0
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  const std::string& Stdout() const { return stdout_; }
  size_t TerminalBytes() const { return terminal_bytes_; }
  pid_t Pid() const { return pid_; }
  pid_t ProgramPid() const {
    for (int k = 0; k < 200; ++k) {
      std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
      long child = 0;
      if (children >> child) return static_cast<pid_t>(child);
      usleep(10000);
    }
    return pid_;
  }
  // True once the program is stopped (job control).
  bool Stopped(pid_t pid) const { return test_run::IsStopped(pid); }
  // Output of others on the terminal (a shell's "Stopped" line and its
  // prompt), as the program's own output would reach the screen.
  void WriteAsOthers(const std::string& text) { (void)!write(slave_, text.data(), text.size()); }

  // The terminal's settings now, beside those it had when the program
  // started: every flag, every control character and the speeds, as
  // `stty -g` would compare them.
  bool ModesRestored() const { return Settings() == initial_settings_; }
  std::string Settings() const {
    struct termios now;
    if (tcgetattr(slave_, &now) != 0) return "gone";
    return SettingsOf(now);
  }
  bool InRawMode() const {
    struct termios now;
    tcgetattr(slave_, &now);
    return (now.c_lflag & ICANON) == 0;
  }
  bool Echoes() const {
    struct termios now;
    tcgetattr(slave_, &now);
    return (now.c_lflag & ECHO) != 0;
  }
  // Bytes typed that nobody has read (whole lines only, in canonical mode).
  int InputQueued() const {
    int n = 0;
    ioctl(slave_, FIONREAD, &n);
    return n;
  }
  // The window changes size, as when the user drags its edge: the program
  // gets SIGWINCH from the terminal.
  void Resize(int rows, int cols) {
    Pump(0);
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
    struct winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // The terminal goes away (its window closed): the master side is closed.
  void HangUp() {
    Pump(0);
    close(master_);
    master_ = -1;
  }

  private:
  static std::string SettingsOf(const struct termios& t) {
    std::string text;
    char part[32];
    for (unsigned long v : {static_cast<unsigned long>(t.c_iflag), static_cast<unsigned long>(t.c_oflag),
                            static_cast<unsigned long>(t.c_cflag), static_cast<unsigned long>(t.c_lflag),
                            static_cast<unsigned long>(cfgetispeed(&t)), static_cast<unsigned long>(cfgetospeed(&t))}) {
      snprintf(part, sizeof part, "%lx:", v);
      text += part;
    }
    for (size_t k = 0; k < NCCS; ++k) {
      snprintf(part, sizeof part, "%x:", t.c_cc[k]);
      text += part;
    }
    return text;
  }

  void Pump(int ms) {
    struct pollfd fds[2] = {{master_, POLLIN, 0}, {out_fd_, POLLIN, 0}};
    poll(fds, 2, ms);
    char buffer[65536];
    for (;master_ >= 0;) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      terminal_bytes_ += static_cast<size_t>(n);
      vterm_input_write(vt_, buffer, static_cast<size_t>(n));
    }
    for (;;) {
      ssize_t n = read(out_fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      stdout_.append(buffer, static_cast<size_t>(n));
    }
    if (!exited_) {
      int wstatus;
      if (waitpid(pid_, &wstatus, WNOHANG) == pid_) {
        exited_ = true;
        status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
      }
    }
  }

  int rows_, cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  int master_ = -1, slave_ = -1, out_fd_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  struct termios initial_ = {};
  std::string initial_settings_;
  std::string stdout_;
  size_t terminal_bytes_ = 0;
};

}  // namespace test_pty

#endif
