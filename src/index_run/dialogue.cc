/*
 * Sends text and the held counter to the screen, and turns a break into a lasting stop. Text and
 * EndLine settle the counter, write, then look for a break; AnswerBreak sets broken_, after which
 * both return at once.
 */
#include "index_run/dialogue.h"

namespace phoneidx {
namespace {

size_t Length(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

size_t FormatInt32(int32_t value, char out[12]) {
  // Ten digits are the most a 32-bit magnitude needs; they are stored last digit first and copied
  // out reversed.
  char digits[11];
  size_t n = 0;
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

void Dialogue::Text(const char* text) {
  if (broken_) return;
  Settle();
  screen_.WriteText(text, Length(text));
  CheckBreak();
}

void Dialogue::Line(const char* text) {
  Text(text);
  EndLine();
}

void Dialogue::EndLine() {
  if (broken_) return;
  Settle();
  screen_.EndLine();
  CheckBreak();
}

void Dialogue::RefreshCounter() {
  DrawCounter();
  screen_.Refresh();
}

void Dialogue::Settle() {
  if (counter_held_) DrawCounter();
}

void Dialogue::DrawCounter() {
  counter_held_ = false;
  char text[26];
  size_t n = FormatInt32(counter_i_, text);
  text[n++] = '/';
  // CountRecordsOf must have run before a counter is drawn, or these pointers are still null.
  n += FormatInt32(RecordCount(*counter_files_, *counter_users_), text + n);
  screen_.MoveTo(kCounterColumn, screen_.CursorRow());
  screen_.WriteText(text, n);
}

// Does not consult the break mark: the failed key read is itself the break.
void Dialogue::BreakAfterKeys() { AnswerBreak(); }

void Dialogue::AnswerBreak() {
  Settle();  // the counter that was written is what the screen shows
  keyboard_.DiscardTypeahead();
  screen_.WriteText("^C", 2);
  screen_.EndLine();
  screen_.Refresh();
  broken_ = true;
}

}  // namespace phoneidx
