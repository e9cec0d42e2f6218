// The line editor over random key sequences: the answer never exceeds 126
// bytes, and what the screen shows is always exactly the answer.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "line_editor/line_editor.h"

namespace {

using phoneidx::Key;

// A screen of one line: text is shown at the end, erased from the end. The
// editor only draws; keys come from the input.
class OneLineScreen : public phoneidx::Screen {
 public:
  std::string shown;
  bool ended = false;

  void WriteText(const char* text, size_t length) override { shown.append(text, length); }
  void EndLine() override { ended = true; }
  int CursorRow() override { return 1; }
  void MoveTo(int, int) override { abort(); }  // the editor only writes and erases
  bool RefreshDue() override { return false; }
  void Refresh() override {}
  void EraseShown(const uint8_t* bytes, size_t length) override {
    // What is erased must be exactly the end of what is shown.
    if (length > shown.size() || shown.compare(shown.size() - length, length, std::string(bytes, bytes + length)) != 0)
      abort();
    shown.resize(shown.size() - length);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OneLineScreen host;
  phoneidx::LineEditor editor;
  phoneidx::StartLine(&editor);
  size_t at = 0;
  while (at < size && !host.ended) {
    // A key as a host delivers it: 0xFE is a key without a character, a
    // lead byte from 0xC2 takes its continuation bytes (up to four in all).
    Key key = {{0, 0, 0, 0}, 0};
    uint8_t b = data[at++];
    if (b != 0xFE) {
      key.bytes[key.length++] = b;
      size_t more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
      while (more-- > 0 && at < size) key.bytes[key.length++] = data[at++];
    }
    phoneidx::ApplyKey(&editor, key, host);
    if (editor.length > phoneidx::kMaxAnswer || editor.typed > phoneidx::kMaxAnswer || editor.typed < editor.length)
      abort();
    if (host.shown != std::string(editor.text, editor.text + editor.length)) abort();
    if (editor.length > 0 && !editor.starts[0]) abort();
  }
  return 0;
}
