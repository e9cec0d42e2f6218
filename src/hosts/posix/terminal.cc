// The controlling terminal as the console. Output is held in a buffer and
// sent when the screen is due (about 30 times a second), before a key is
// read, before standard output is written, and at exit. The cursor position is
// tracked here, never asked of the terminal; all moves are relative, so the
// banner may start on any row.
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
#include "hosts/posix/terminal.h"
#include "hosts/posix/write_all.h"

namespace phoneidx {
namespace {

// Raw mode, kept where a signal handler can undo it.
volatile sig_atomic_t g_raw_active = 0;
int g_raw_fd = -1;
struct termios g_saved;

const long kRefreshNanos = 1000000000L / 30;
const int kSequenceWaitMs = 50;  // tells a lone Esc from the start of a key's sequence
const size_t kFlushAt = 4096;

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

class Terminal final : public Console {
 public:
  Terminal(int fd, volatile sig_atomic_t* break_mark)
      : fd_(fd), break_mark_(break_mark), utf8_(LocaleIsUtf8()) {
    ReadWidth();
    out_.reserve(2 * kFlushAt);
  }
  ~Terminal() override {
    Refresh();
    EndKeys();
    close(fd_);
  }

  void WriteText(const char* text, size_t length) override {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t at = 0;
    while (at < length) {
      size_t size = CharSize(bytes + at, length - at);
      Advance(static_cast<int>(DisplayWidth(bytes + at, size, utf8_)));
      at += size;
    }
    out_.append(text, length);
    if (out_.size() >= kFlushAt) Refresh();
  }

  void EndLine() override {
    out_ += "\r\n";
    column_ = 1;
    ++row_;
    pending_wrap_ = false;
    Refresh();  // finished lines are shown at once; they are few
  }

  int CursorRow() override { return row_; }

  void MoveTo(int column, int row) override {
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

  bool RefreshDue() override { return NowNanos() - last_refresh_ >= kRefreshNanos; }

  void Refresh() override {
    if (!out_.empty()) WriteAll(fd_, out_.data(), out_.size());
    out_.clear();
    last_refresh_ = NowNanos();
  }

  void BeginKeys() override {
    ReadWidth();
    struct termios saved;
    if (tcgetattr(fd_, &saved) != 0) return;
    quit_key_ = saved.c_cc[VQUIT];
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_saved = saved;
    g_raw_fd = fd_;
    g_raw_active = 1;
    if (tcsetattr(fd_, TCSANOW, &raw) != 0) g_raw_active = 0;
  }

  Key ReadKey() override {
    Refresh();
    Key none = {{0, 0, 0, 0}, 0};
    int b = ReadByte(-1);
    if (b == kInterrupted) return none;
    if (b < 0) return Key{{0x0D, 0, 0, 0}, 1};  // the terminal is gone: end the line
    if (quit_key_ != _POSIX_VDISABLE && b == quit_key_) {
      *break_mark_ = 1;  // the quit key is the break key while the line is typed
      return none;
    }
    if (b == 0x1B) return ReadEscape();
    if (b == 0x7F) b = 0x08;  // DEL is Backspace
    if (b == 0x0A) b = 0x0D;  // LF is Enter too
    Key key = {{static_cast<uint8_t>(b), 0, 0, 0}, 1};
    size_t more = utf8_ ? Utf8Continuations(static_cast<uint8_t>(b)) : 0;
    while (more-- > 0) {
      int next = ReadByte(kSequenceWaitMs);
      if (next < 0) break;
      if ((next & 0xC0) != 0x80) {
        pushed_back_ = next;
        break;
      }
      key.bytes[key.length++] = static_cast<uint8_t>(next);
    }
    return key;
  }

  void EraseShown(const uint8_t* bytes, size_t length) override {
    int columns = static_cast<int>(DisplayWidth(bytes, length, utf8_));
    // Linear position on the wrapped rows of the line being typed.
    long here = static_cast<long>(row_ - 1) * width_ + (column_ - 1) + (pending_wrap_ ? 1 : 0);
    long there = here - columns;
    if (there < 0) there = 0;
    int row = static_cast<int>(there / width_) + 1;
    int column = static_cast<int>(there % width_) + 1;
    MoveTo(column, row);
    std::string blanks(static_cast<size_t>(here - there), ' ');
    WriteText(blanks.data(), blanks.size());
    MoveTo(column, row);
  }

  void EndKeys() override { RestoreTerminalNow(); }

  bool TakeBreak() override {
    if (!*break_mark_) return false;
    *break_mark_ = 0;
    return true;
  }

  void DiscardTypeahead() override {
    pushed_back_ = -1;
    tcflush(fd_, TCIFLUSH);
  }

 private:
  static const int kInterrupted = -2;

  void ReadWidth() {
    struct winsize ws;
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) width_ = ws.ws_col;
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

  // A byte from the terminal; -1 when it is gone or `wait_ms` passed,
  // kInterrupted when a signal set the break mark.
  int ReadByte(int wait_ms) {
    if (pushed_back_ >= 0) {
      int b = pushed_back_;
      pushed_back_ = -1;
      return b;
    }
    for (;;) {
      if (wait_ms >= 0) {
        struct pollfd p = {fd_, POLLIN, 0};
        int ready = poll(&p, 1, wait_ms);
        if (ready < 0 && errno == EINTR) {
          if (*break_mark_) return kInterrupted;
          continue;
        }
        if (ready <= 0) return -1;
      }
      unsigned char b;
      ssize_t n = ::read(fd_, &b, 1);
      if (n == 1) return b;
      if (n < 0 && errno == EINTR) {
        if (*break_mark_) return kInterrupted;
        continue;
      }
      return -1;
    }
  }

  // Esc alone erases the line; the sequences of cursor and function keys
  // (CSI "ESC [ ... final" and SS3 "ESC O x") are read whole and ignored.
  Key ReadEscape() {
    Key none = {{0, 0, 0, 0}, 0};
    int next = ReadByte(kSequenceWaitMs);
    if (next < 0) return Key{{0x1B, 0, 0, 0}, 1};
    if (next == 'O') {
      ReadByte(kSequenceWaitMs);
    } else if (next == '[') {
      for (;;) {
        int b = ReadByte(kSequenceWaitMs);
        if (b < 0 || (b >= 0x40 && b <= 0x7E)) break;
      }
    }
    return none;  // Alt and a key, or a sequence: no character
  }

  int fd_;
  volatile sig_atomic_t* break_mark_;
  bool utf8_;
  std::string out_;
  long long last_refresh_ = 0;
  int width_ = 80;
  int row_ = 1;
  int column_ = 1;  // a command starts on a fresh line
  bool pending_wrap_ = false;
  int quit_key_ = 0x1C;
  int pushed_back_ = -1;
};

}  // namespace

void RestoreTerminalNow() {
  if (g_raw_active) {
    tcsetattr(g_raw_fd, TCSANOW, &g_saved);
    g_raw_active = 0;
  }
}

std::unique_ptr<Console> OpenTerminal(volatile sig_atomic_t* break_mark) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<Console>(new Terminal(fd, break_mark));
}

}  // namespace phoneidx
