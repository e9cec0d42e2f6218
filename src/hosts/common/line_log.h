// The screen and keyboard of a process that has none (cron, CI, a service):
// each screen row is written once to a sink (standard error), as a screen
// would finally show it, with CR LF, and ended when the screen is made
// current; a line read is empty at once, so that nothing ever waits for a
// key that cannot come.
#ifndef PHONEIDX_HOSTS_COMMON_LINE_LOG_H
#define PHONEIDX_HOSTS_COMMON_LINE_LOG_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "roles/console.h"

namespace phoneidx {

class LineLog : public Console {
 public:
  using Sink = std::function<void(const char* bytes, size_t length)>;
  // `take_break` reads and clears the host's keyboard-break mark.
  LineLog(Sink sink, std::function<bool()> take_break);

  void WriteText(const char* text, size_t length) override;
  void EndLine() override;
  int CursorRow() override { return row_number_; }
  void MoveTo(int column, int row) override;
  bool RefreshDue() override { return false; }
  void Refresh() override;
  void EraseShown(const uint8_t* bytes, size_t length) override;

  void BeginKeys() override {}
  Key ReadKey() override { return Key{{0x0D, 0, 0, 0}, 1}; }  // an empty answer at once
  void EndKeys() override {}
  bool TakeBreak() override { return take_break_(); }
  void DiscardTypeahead() override {}

 private:
  Sink sink_;
  std::function<bool()> take_break_;
  std::string row_;
  size_t column_ = 0;
  int row_number_ = 1;
};

}  // namespace phoneidx

#endif
