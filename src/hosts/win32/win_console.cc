// Text is written as bytes in the console's code page, nothing converted.
// Output is held back and sent when the screen is due (about 30 times a
// second), before a key is read, before standard output is written and at
// exit; the cursor's row is the console's own.
#include "hosts/win32/win_console.h"

#include <windows.h>

#include <string>

namespace phoneidx {
namespace {

const ULONGLONG kRefreshMs = 1000 / 30;
const DWORD kBreakPollMs = 50;  // how often a waiting key read looks at the break mark

class WinConsole final : public Console {
 public:
  WinConsole(HANDLE out, HANDLE in, volatile long* break_mark, volatile long* typing)
      : out_(out), in_(in), break_mark_(break_mark), typing_(typing) {
    pending_.reserve(8192);
  }
  ~WinConsole() override {
    Refresh();
    EndKeys();
    // Keys typed during the run were the program's, not the next program's.
    if (in_ != INVALID_HANDLE_VALUE) FlushConsoleInputBuffer(in_);
    CloseHandle(out_);
    if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
  }

  void WriteText(const char* text, size_t length) override {
    pending_.append(text, length);
    if (pending_.size() >= 4096) Refresh();
  }
  void EndLine() override {
    pending_ += "\r\n";
    Refresh();
  }
  int CursorRow() override {
    Refresh();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return 1;
    return info.dwCursorPosition.Y + 1;
  }
  void MoveTo(int column, int row) override {
    Refresh();
    COORD at = {static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
    SetConsoleCursorPosition(out_, at);
  }
  bool RefreshDue() override { return GetTickCount64() - last_refresh_ >= kRefreshMs; }
  void Refresh() override {
    size_t at = 0;
    while (at < pending_.size()) {
      DWORD done = 0;
      DWORD size = static_cast<DWORD>(pending_.size() - at);
      if (!WriteConsoleA(out_, pending_.data() + at, size, &done, nullptr) &&
          !WriteFile(out_, pending_.data() + at, size, &done, nullptr))
        break;
      if (done == 0) break;
      at += done;
    }
    pending_.clear();
    last_refresh_ = GetTickCount64();
  }

  void BeginKeys() override {
    InterlockedExchange(typing_, 1);
    if (in_ == INVALID_HANDLE_VALUE || !GetConsoleMode(in_, &saved_mode_)) return;
    // Keys one by one, not echoed, and Ctrl-C as a key; Ctrl-Break stays a
    // signal whatever the mode.
    keys_active_ = SetConsoleMode(in_, ENABLE_EXTENDED_FLAGS) != 0;
  }
  Key ReadKey() override {
    Refresh();
    Key none = {{0, 0, 0, 0}, 0};
    if (in_ == INVALID_HANDLE_VALUE) return Key{{0x0D, 0, 0, 0}, 1};
    for (;;) {
      if (repeat_ > 0) {
        --repeat_;
        return last_;
      }
      DWORD ready = WaitForSingleObject(in_, kBreakPollMs);
      if (*break_mark_) return none;
      if (ready == WAIT_TIMEOUT) continue;
      // The console is gone: the answer was never given, so nothing may run
      // on the part typed. It ends as a break does.
      if (ready != WAIT_OBJECT_0) return Gone();
      INPUT_RECORD record;
      DWORD count = 0;
      if (!ReadConsoleInputA(in_, &record, 1, &count)) return Gone();
      if (count == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      uint8_t c = static_cast<uint8_t>(key.uChar.AsciiChar);
      const WORD vk = key.wVirtualKeyCode;
      // Consoles do not all fill in the character of control keys.
      if (vk == VK_RETURN) c = 0x0D;
      if (vk == VK_BACK) c = 0x08;
      if (vk == VK_ESCAPE) c = 0x1B;
      if (c == 0 && vk >= 'A' && vk <= 'Z' && (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)))
        c = static_cast<uint8_t>(vk - 'A' + 1);
      if (c == 0) {
        // Shift, Ctrl, cursor and function keys give no character.
        last_ = none;
      } else {
        last_ = Key{{c, 0, 0, 0}, 1};
      }
      repeat_ = key.wRepeatCount > 1 ? key.wRepeatCount - 1 : 0;
      return last_;
    }
  }
  void EraseShown(const uint8_t* /*bytes*/, size_t length) override {
    Refresh();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    // Linear position over the wrapped rows of the line being typed.
    const long width = info.dwSize.X > 0 ? info.dwSize.X : 80;
    long here = static_cast<long>(info.dwCursorPosition.Y) * width + info.dwCursorPosition.X;
    long there = here - static_cast<long>(length);
    if (there < 0) there = 0;
    COORD at = {static_cast<SHORT>(there % width), static_cast<SHORT>(there / width)};
    SetConsoleCursorPosition(out_, at);
    pending_.assign(static_cast<size_t>(here - there), ' ');
    Refresh();
    SetConsoleCursorPosition(out_, at);
  }
  void EndKeys() override {
    if (keys_active_) SetConsoleMode(in_, saved_mode_);
    keys_active_ = false;
    InterlockedExchange(typing_, 0);
  }
  bool TakeBreak() override { return InterlockedExchange(break_mark_, 0) != 0; }
  void DiscardTypeahead() override {
    repeat_ = 0;
    if (in_ != INVALID_HANDLE_VALUE) FlushConsoleInputBuffer(in_);
  }

 private:
  Key Gone() {
    InterlockedExchange(break_mark_, 1);
    return Key{{0, 0, 0, 0}, 0};
  }

  HANDLE out_;
  HANDLE in_;
  volatile long* break_mark_;
  volatile long* typing_;
  std::string pending_;
  ULONGLONG last_refresh_ = 0;
  DWORD saved_mode_ = 0;
  bool keys_active_ = false;
  Key last_ = {{0, 0, 0, 0}, 0};
  unsigned repeat_ = 0;
};

}  // namespace

std::unique_ptr<Console> OpenWinConsole(volatile long* break_mark, volatile long* typing) {
  HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return nullptr;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) {
    CloseHandle(out);
    return nullptr;
  }
  HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  return std::unique_ptr<Console>(new WinConsole(out, in, break_mark, typing));
}

}  // namespace phoneidx
