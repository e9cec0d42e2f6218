#include "hosts/common/line_log.h"

#include <utility>

namespace phoneidx {

LineLog::LineLog(Sink sink, std::function<bool()> take_break)
    : sink_(std::move(sink)), take_break_(std::move(take_break)) {
  row_.reserve(512);  // room for any row up front, so that a longer counter takes no memory
}

void LineLog::WriteText(const char* text, size_t length) {
  if (row_.size() < column_ + length) row_.resize(column_ + length, ' ');
  row_.replace(column_, length, text, length);
  column_ += length;
}

void LineLog::EndLine() {
  row_ += "\r\n";
  sink_(row_.data(), row_.size());
  row_.clear();
  column_ = 0;
  ++row_number_;
}

void LineLog::MoveTo(int column, int /*row: only the current row is ever used*/) {
  column_ = column > 0 ? static_cast<size_t>(column - 1) : 0;
}

// Made current, the log ends the row it is on: what comes next in it, or
// beside it on standard output (the "Runtime error" line), starts a line of
// its own, where a screen would have gone on from the cursor.
void LineLog::Refresh() {
  if (!row_.empty()) EndLine();
}

void LineLog::EraseShown(const uint8_t* /*bytes*/, size_t length) {
  column_ = length < column_ ? column_ - length : 0;
  row_.resize(column_);
}

}  // namespace phoneidx
