// Without a terminal (cron, CI, a service) nothing may wait for a key, and a
// log should not fill with counter rewrites: each row is written once, as a
// screen would finally show it.
#include <string>
#include <utility>

#include "host/common/screen_console.h"

namespace phoneidx {
namespace {

class LogConsole : public ScreenConsole {
 public:
  // Room for any row up front, so that a longer counter takes no memory.
  explicit LogConsole(LineSink sink) : sink_(std::move(sink)) { row_.reserve(512); }

  void Write(const char* text, size_t length) override {
    if (row_.size() < column_ + length) row_.resize(column_ + length, ' ');
    row_.replace(column_, length, text, length);
    column_ += length;
  }
  void EndLine() override {
    row_ += "\r\n";
    Flush();
    row_.clear();
    written_ = 0;
    column_ = 0;
    ++row_number_;
  }
  int Row() override { return row_number_; }
  void MoveTo(int column, int /*row: only the current row is ever used*/) override {
    column_ = column > 0 ? static_cast<size_t>(column - 1) : 0;
  }
  bool RefreshDue() override { return false; }
  void Flush() override {
    // Only text not yet in the log is written; what is there stays there.
    if (written_ < row_.size()) sink_(row_.data() + written_, row_.size() - written_);
    written_ = row_.size();
  }
  void BeginKeys() override {}
  Key ReadKey() override { return Key{{0x0D, 0, 0, 0}, 1}; }  // an empty answer at once
  void EraseShown(const uint8_t* /*bytes*/, size_t length) override {
    column_ = length < column_ ? column_ - length : 0;
    row_.resize(column_);
  }
  void EndKeys() override {}
  void DiscardTypeahead() override {}

 private:
  LineSink sink_;
  std::string row_;
  size_t column_ = 0;
  size_t written_ = 0;
  int row_number_ = 1;
};

class SilentConsole : public ScreenConsole {
 public:
  void Write(const char*, size_t) override {}
  void EndLine() override {}
  int Row() override { return 1; }
  void MoveTo(int, int) override {}
  bool RefreshDue() override { return false; }
  void Flush() override {}
  void BeginKeys() override {}
  Key ReadKey() override { return Key{{0x0D, 0, 0, 0}, 1}; }
  void EraseShown(const uint8_t*, size_t) override {}
  void EndKeys() override {}
  void DiscardTypeahead() override {}
};

}  // namespace

std::unique_ptr<ScreenConsole> OpenLogConsole(LineSink sink) {
  return std::unique_ptr<ScreenConsole>(new LogConsole(std::move(sink)));
}

std::unique_ptr<ScreenConsole> OpenSilentConsole() { return std::unique_ptr<ScreenConsole>(new SilentConsole); }

}  // namespace phoneidx
