// The controlling terminal as the console. Output is held in a buffer and
// sent when the screen is due (about 30 times a second), before a key is
// read, before standard output is written, and at exit. The cursor position is
// tracked here, never asked of the terminal; all moves are relative, so the
// banner may start on any row. The current line is kept as it stands on the
// screen, so that it can be drawn again after the program was stopped.
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "display/utf8.h"
#include "hosts/posix/key_decoder.h"
#include "hosts/posix/terminal.h"
#include "hosts/posix/write_all.h"

namespace phoneidx {
namespace {

// The terminal's modes, kept where signal handlers can reach them.
int g_fd = -1;
struct termios g_found;  // as the program found it: put back at every way out
struct termios g_run;    // from the banner to exit: no echo, no flow control
struct termios g_keys;   // while the answer is typed: raw
volatile sig_atomic_t g_taken = 0;    // g_found holds the user's modes
volatile sig_atomic_t g_applied = 0;  // the program's modes are set now
volatile sig_atomic_t g_typing = 0;   // g_keys rather than g_run
volatile sig_atomic_t g_gone = 0;     // the terminal went away while the answer was typed
volatile sig_atomic_t g_redraw = 0;   // resumed: draw the current line again
volatile sig_atomic_t g_resized = 0;

const int kSignalCheckMs = 100;  // how late a signal met just before a wait may be answered
const long kRefreshNanos = 1000000000L / 30;
const size_t kFlushAt = 4096;

bool InForeground() {
  pid_t group = tcgetpgrp(g_fd);
  return group != -1 && group == getpgrp();
}

// Only a foreground process may change the modes: from the background the
// attempt would stop it, and the terminal is the shell's then.
void ApplyModes() {
  if (g_fd < 0 || !InForeground()) return;
  if (!g_taken) {
    if (tcgetattr(g_fd, &g_found) != 0) return;
    g_run = g_found;
    g_run.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    g_run.c_iflag &= ~static_cast<tcflag_t>(IXON);
    g_keys = g_run;
    g_keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN);
    g_keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    g_keys.c_cc[VMIN] = 1;
    g_keys.c_cc[VTIME] = 0;
    g_taken = 1;
  }
  if (tcsetattr(g_fd, TCSANOW, g_typing ? &g_keys : &g_run) != 0) return;
  g_applied = 1;
  tcflow(g_fd, TCOON);  // output that a Ctrl-S stopped before the program began
}

long long NowNanos() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool LocaleIsUtf8() {
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (strcmp(codeset, "UTF-8") == 0) return true;
  // The plain C locale says nothing about the terminal; today's terminals
  // speak UTF-8. Any other named code page is taken at its word.
  if (strcmp(codeset, "ANSI_X3.4-1968") == 0 || strcmp(codeset, "US-ASCII") == 0) {
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) setlocale(LC_CTYPE, "C");
    return true;
  }
  return false;
}

class Terminal final : public Console, private ByteSource {
 public:
  Terminal(int fd, volatile sig_atomic_t* break_mark, int quit_key)
      : fd_(fd), break_mark_(break_mark), utf8_(LocaleIsUtf8()), decoder_(utf8_, quit_key) {
    ReadWidth();
    out_.reserve(2 * kFlushAt);
    line_.reserve(256);  // a prompt of 126 characters, or the counter's row
  }
  ~Terminal() override {
    Refresh();
    RestoreTerminalNow();
    close(fd_);
  }

  void WriteText(const char* text, size_t length) override {
    TakeRedraw();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t at = 0;
    while (at < length) {
      size_t size = CharSize(bytes + at, length - at);
      int w = static_cast<int>(DisplayWidth(bytes + at, size, utf8_));
      // A line rewritten in place is cut at the right edge rather than
      // wrapped, so that it stays on its row.
      if (in_place_ && (pending_wrap_ || column_ + w - 1 > width_)) break;
      Advance(w);
      at += size;
    }
    out_.append(text, at);
    line_.append(text, at);
    if (out_.size() >= kFlushAt) Refresh();
  }

  void EndLine() override {
    TakeRedraw();
    out_ += "\r\n";
    column_ = 1;
    ++row_;
    pending_wrap_ = false;
    line_.clear();
    line_row_ = row_;
    in_place_ = false;
    Refresh();  // finished lines are shown at once; they are few
  }

  int CursorRow() override { return row_; }

  // The counter's move: to a column of the line being written. A column that
  // the window does not have is its row's start.
  void MoveTo(int column, int row) override {
    TakeRedraw();
    if (column > width_) column = 1;
    Place(column, row);
    CutLine(static_cast<long>(row - line_row_) * width_ + (column - 1));
    in_place_ = true;
  }

  bool RefreshDue() override { return NowNanos() - last_refresh_ >= kRefreshNanos; }

  void Refresh() override {
    TakeRedraw();
    if (!out_.empty()) WriteAll(fd_, out_.data(), out_.size());
    out_.clear();
    last_refresh_ = NowNanos();
  }

  void BeginKeys() override {
    ReadWidth();
    g_typing = 1;
    ApplyModes();
  }

  Key ReadKey() override {
    Refresh();
    Key none = {{0, 0, 0, 0}, 0};
    DecodedKey d = decoder_.Next(*this);
    switch (d.kind) {
      case DecodedKey::kKey:
        return d.key;
      case DecodedKey::kQuit:
        *break_mark_ = 1;  // the quit key is the break key while the line is typed
        return none;
      case DecodedKey::kGone:
        // A hang-up or the end of the keyboard: the answer was never given,
        // so nothing may run on the part typed. It ends as a break does.
        // The kernel wakes the reader before it sends SIGHUP, and a shell
        // passes its own SIGHUP on later still: that signal may come after
        // the prompt is left, and is this same hang-up.
        g_gone = 1;
        *break_mark_ = 1;
        return none;
      case DecodedKey::kInterrupted:
        break;
    }
    return none;
  }

  void EraseShown(const uint8_t* bytes, size_t length) override {
    TakeRedraw();
    int columns = static_cast<int>(DisplayWidth(bytes, length, utf8_));
    // Linear position on the wrapped rows of the line being typed.
    long here = static_cast<long>(row_ - 1) * width_ + (column_ - 1) + (pending_wrap_ ? 1 : 0);
    long there = here - columns;
    if (there < 0) there = 0;
    int row = static_cast<int>(there / width_) + 1;
    int column = static_cast<int>(there % width_) + 1;
    Place(column, row);
    out_.append(static_cast<size_t>(here - there), ' ');
    Place(column, row);
    line_.resize(line_.size() >= length ? line_.size() - length : 0);
  }

  void EndKeys() override {
    g_typing = 0;
    ApplyModes();
  }

  bool TakeBreak() override {
    if (!*break_mark_) return false;
    *break_mark_ = 0;
    return true;
  }

  void DiscardTypeahead() override {
    decoder_.Discard();
    tcflush(fd_, TCIFLUSH);
  }

 private:
  void ReadWidth() {
    g_resized = 0;
    struct winsize ws;
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) width_ = ws.ws_col;
  }

  // After a stop the shell has had the screen: the current line is drawn
  // again from the start of the cursor's row, as it stood.
  void TakeRedraw() {
    if (g_resized) ReadWidth();
    if (!g_redraw) return;
    g_redraw = 0;
    out_ = "\r\x1b[K";  // what was held back is part of the line drawn here
    row_ = line_row_;
    column_ = 1;
    pending_wrap_ = false;
    std::string line;
    line.swap(line_);
    // Drawn whole: what it holds fitted the window when it was written.
    const bool in_place = in_place_;
    in_place_ = false;
    WriteText(line.data(), line.size());
    in_place_ = in_place;
  }

  // Keeps of the current line what stands before linear position `columns`.
  void CutLine(long columns) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(line_.data());
    size_t at = 0;
    long used = 0;
    while (at < line_.size()) {
      size_t size = CharSize(bytes + at, line_.size() - at);
      long w = static_cast<long>(DisplayWidth(bytes + at, size, utf8_));
      if (used + w > columns) break;
      used += w;
      at += size;
    }
    line_.resize(at);
  }

  void Place(int column, int row) {
    // Formatted in place: the counter moves here many times a second.
    char move[16];
    if (row < row_) out_.append(move, static_cast<size_t>(snprintf(move, sizeof move, "\x1b[%dA", row_ - row)));
    if (row > row_) out_.append(move, static_cast<size_t>(snprintf(move, sizeof move, "\x1b[%dB", row - row_)));
    out_ += '\r';
    if (column > 1) out_.append(move, static_cast<size_t>(snprintf(move, sizeof move, "\x1b[%dC", column - 1)));
    row_ = row;
    column_ = column;
    pending_wrap_ = false;
  }

  size_t CharSize(const uint8_t* bytes, size_t length) const {
    if (!utf8_) return 1;
    size_t more = Utf8Continuations(bytes[0]);
    size_t size = 1;
    while (size <= more && size < length && (bytes[size] & 0xC0) == 0x80) ++size;
    return size;
  }

  // The cursor after writing one character of `w` columns, as terminals
  // place it: a full row keeps the cursor on its last column until the next
  // character wraps it.
  void Advance(int w) {
    if (pending_wrap_ || (column_ + w - 1 > width_ && column_ > 1)) {
      ++row_;
      column_ = 1;
      pending_wrap_ = false;
    }
    column_ += w;
    if (column_ > width_) {
      column_ = width_;
      pending_wrap_ = true;
    }
  }

  // A byte from the terminal (ByteSource); kNone when it is gone or
  // `wait_ms` passed, kInterrupted when a signal set the break mark. A stop
  // and resume, or a resize, is answered here and the wait goes on.
  int NextByte(int wait_ms) override {
    for (;;) {
      // A signal that comes just before the wait begins wakes nothing: the
      // wait is cut into slices, and a break or a resume found between two
      // of them is answered at once.
      if (*break_mark_) return kInterrupted;
      if (g_redraw || g_resized) Refresh();
      struct pollfd p = {fd_, POLLIN, 0};
      int ready = poll(&p, 1, wait_ms >= 0 ? wait_ms : kSignalCheckMs);
      if (ready < 0 && errno == EINTR) {
        if (*break_mark_) return kInterrupted;
        Refresh();
        continue;
      }
      if (ready == 0 && wait_ms < 0) continue;
      if (ready <= 0) return kNone;
      unsigned char b;
      ssize_t n = ::read(fd_, &b, 1);
      if (n == 1) return b;
      if (n < 0 && errno == EINTR) {
        if (*break_mark_) return kInterrupted;
        Refresh();
        continue;
      }
      return kNone;
    }
  }

  int fd_;
  volatile sig_atomic_t* break_mark_;
  bool utf8_;
  KeyDecoder decoder_;
  std::string out_;
  std::string line_;    // the current line as it stands on the screen
  int line_row_ = 1;    // the row it begins on
  bool in_place_ = false;  // it is being rewritten in place: never wrapped
  long long last_refresh_ = 0;
  int width_ = 80;
  int row_ = 1;
  int column_ = 1;  // a command starts on a fresh line
  bool pending_wrap_ = false;
};

}  // namespace

void RestoreTerminalNow() {
  if (g_applied) {
    // Keys typed during the run were never the shell's: they go too.
    tcflush(g_fd, TCIFLUSH);
    tcsetattr(g_fd, TCSANOW, &g_found);
    g_applied = 0;
  }
  g_fd = -1;  // nothing may take the terminal again, not even a late resume
}

void LendTerminalNow() {
  if (!g_applied) return;
  tcsetattr(g_fd, TCSANOW, &g_found);
  g_applied = 0;
}

void ResumeTerminalNow() {
  if (g_fd < 0) return;
  if (InForeground()) {
    ApplyModes();
    g_redraw = 1;
  } else {
    g_applied = 0;  // continued in the background: the shell has the terminal
  }
}

void NoteTerminalResized() { g_resized = 1; }

bool HangUpIsAtPrompt() { return g_typing != 0 || g_gone != 0; }

std::unique_ptr<Console> OpenTerminal(volatile sig_atomic_t* break_mark, bool quit_key_breaks, void (*before_modes)()) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  before_modes();
  g_fd = fd;
  ApplyModes();
  int quit_key = -1;
  struct termios modes;
  if (quit_key_breaks && tcgetattr(fd, &modes) == 0 && modes.c_cc[VQUIT] != _POSIX_VDISABLE)
    quit_key = modes.c_cc[VQUIT];
  return std::unique_ptr<Console>(new Terminal(fd, break_mark, quit_key));
}

}  // namespace phoneidx
