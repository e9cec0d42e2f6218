// The line editor over random key sequences: the answer never exceeds 126
// bytes, and what the screen shows is always exactly the answer.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "line_editor/line_editor.h"

namespace {

using phoneidx::DosError;
using phoneidx::Key;

// A screen of one line: text is shown at the end, erased from the end.
class ScreenHost : public phoneidx::Host {
 public:
  std::string shown;
  bool ended = false;

  size_t environment(const char*, char*, size_t) override { return 0; }
  size_t command_tail(char*, size_t) override { return 0; }
  DosError open_existing(const char*, int*) override { return 5; }
  DosError create(const char*, int*) override { return 5; }
  DosError seek(int, uint32_t) override { return 6; }
  DosError read(int, void*, size_t, size_t*) override { return 6; }
  DosError write(int, const void*, size_t, size_t*) override { return 6; }
  uint32_t file_size(int) override { return 0; }
  DosError close(int) override { return 6; }
  void write_text(const char* text, size_t length) override { shown.append(text, length); }
  void end_line() override { ended = true; }
  int cursor_row() override { return 1; }
  void move_cursor(int, int) override { abort(); }  // the editor only writes and erases
  bool refresh_due() override { return false; }
  void refresh() override {}
  void begin_keys() override {}
  Key read_key() override { return Key{{0x0D, 0, 0, 0}, 1}; }
  void erase_shown(const uint8_t* bytes, size_t length) override {
    // What is erased must be exactly the end of what is shown.
    if (length > shown.size() || shown.compare(shown.size() - length, length, std::string(bytes, bytes + length)) != 0)
      abort();
    shown.resize(shown.size() - length);
  }
  void end_keys() override {}
  bool take_break() override { return false; }
  void discard_typeahead() override {}
  void report_line(const char*, size_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScreenHost host;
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
