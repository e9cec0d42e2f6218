// The rules for typing the home directory at the prompt: what every key does
// to the answer. Hosts only deliver keys and draw; the rules live here once.
#ifndef PHONEIDX_LINE_EDITOR_LINE_EDITOR_H
#define PHONEIDX_LINE_EDITOR_LINE_EDITOR_H

#include <stddef.h>
#include <stdint.h>

#include "roles/keyboard.h"
#include "roles/screen.h"

namespace phoneidx {

const size_t kMaxAnswer = 126;

struct LineEditor {
  uint8_t text[kMaxAnswer];
  // starts[k]: byte k begins a character (a UTF-8 character is several bytes
  // and is always kept, erased and put back whole).
  bool starts[kMaxAnswer];
  size_t length;  // bytes shown and kept
  size_t typed;   // bytes up to here were typed once and may be put back
};

void StartLine(LineEditor* editor);

// Applies one key, drawing its effect on the screen. Returns true when the
// key was Enter, which ends the line.
bool ApplyKey(LineEditor* editor, const Key& key, Screen& screen);

// Reads one line at the cursor. Returns false if a keyboard break was noticed
// after a key read; the answer then holds what was typed so far.
bool ReadLine(Keyboard& keyboard, Screen& screen, LineEditor* editor);

}  // namespace phoneidx

#endif
