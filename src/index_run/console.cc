/*
 * Passes the run's text and progress counter to the host and answers a keyboard break. A counter
 * is held until the screen is due or something else is written; Settle draws it first, so the
 * screen keeps the order of the calls. Each write ends with a look for a break, and once broken_
 * is set, Text, EndLine and Counter do nothing.
 */
#include "index_run/console.h"

namespace phoneidx {
namespace {

size_t Length(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

size_t FormatInt32(int32_t value, char out[12]) {
  char digits[11];
  size_t n = 0;
  // Negated as unsigned, since -2147483648 has no positive int32_t.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  size_t length = 0;
  if (value < 0) out[length++] = '-';
  while (n) out[length++] = digits[--n];
  return length;
}

}  // namespace

void Console::Text(const char* text) {
  if (broken_) return;
  Settle();
  host_.write_text(text, Length(text));
  CheckBreak();
}

void Console::Line(const char* text) {
  Text(text);
  EndLine();
}

void Console::EndLine() {
  if (broken_) return;
  Settle();
  host_.end_line();
  CheckBreak();
}

void Console::Counter(int32_t i, const UserFile& users) {
  if (broken_) return;
  counter_held_ = true;
  counter_i_ = i;
  counter_users_ = &users;
  if (host_.refresh_due()) {
    DrawCounter();
    host_.refresh();
  }
  CheckBreak();
}

void Console::Settle() {
  if (counter_held_) DrawCounter();
}

void Console::DrawCounter() {
  counter_held_ = false;
  char text[26];
  size_t n = FormatInt32(counter_i_, text);
  text[n++] = '/';
  // The count is taken at drawing time, so it can differ from the one when Counter was called.
  n += FormatInt32(RecordCount(host_, *counter_users_), text + n);
  host_.move_cursor(kCounterColumn, host_.cursor_row());
  host_.write_text(text, n);
}

void Console::CheckBreak() {
  if (host_.take_break()) AnswerBreak();
}

void Console::BreakAfterKeys() { AnswerBreak(); }

void Console::AnswerBreak() {
  Settle();  // the counter that was written is what the screen shows
  host_.discard_typeahead();
  host_.write_text("^C", 2);
  host_.end_line();
  host_.refresh();
  broken_ = true;
}

}  // namespace phoneidx
