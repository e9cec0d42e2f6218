#include "line_editor/line_editor.h"

namespace phoneidx {
namespace {

const uint8_t kCtrlA = 0x01, kCtrlD = 0x04, kCtrlF = 0x06, kBackspace = 0x08,
              kEnter = 0x0D, kCtrlS = 0x13, kEsc = 0x1B;

// Length of the character that begins at `at`, among the bytes below `end`.
size_t CharLength(const LineEditor& e, size_t at, size_t end) {
  size_t next = at + 1;
  while (next < end && !e.starts[next]) ++next;
  return next - at;
}

void EraseTo(LineEditor* e, size_t new_length, Screen& screen) {
  if (new_length >= e->length) return;
  screen.EraseShown(e->text + new_length, e->length - new_length);
  e->length = new_length;
}

void EraseLast(LineEditor* e, Screen& screen) {
  if (e->length == 0) return;
  size_t at = e->length - 1;
  while (at > 0 && !e->starts[at]) --at;
  EraseTo(e, at, screen);
}

// Shows again the characters that stood beyond the end, `count` of them at
// most, stopping where nothing was ever typed.
void PutBack(LineEditor* e, size_t count, Screen& screen) {
  size_t end = e->length;
  while (count-- > 0 && end < e->typed) end += CharLength(*e, end, e->typed);
  if (end == e->length) return;
  screen.WriteText(reinterpret_cast<const char*>(e->text + e->length), end - e->length);
  e->length = end;
}

void Insert(LineEditor* e, const Key& key, Screen& screen) {
  if (e->length + key.length > kMaxAnswer) return;  // a full line takes no more
  size_t at = e->length;
  for (size_t k = 0; k < key.length; ++k) {
    e->text[at + k] = key.bytes[k];
    e->starts[at + k] = (k == 0);
  }
  e->length = at + key.length;
  // What stood beyond may be put back later, but never half a character: an
  // overwritten character's remaining bytes are lost with it.
  if (e->typed < e->length || (e->length < e->typed && !e->starts[e->length]))
    e->typed = e->length;
  screen.WriteText(reinterpret_cast<const char*>(key.bytes), key.length);
}

}  // namespace

void StartLine(LineEditor* editor) {
  editor->length = 0;
  editor->typed = 0;
}

bool ApplyKey(LineEditor* e, const Key& key, Screen& screen) {
  if (key.length == 0 || key.length > sizeof key.bytes) return false;  // gives no character
  if (key.length == 1 && key.bytes[0] < 0x20) {
    switch (key.bytes[0]) {
      case kBackspace:
      case kCtrlS:
        EraseLast(e, screen);
        break;
      case kEsc:
      case kCtrlA:
        EraseTo(e, 0, screen);
        break;
      case kCtrlD:
        PutBack(e, 1, screen);
        break;
      case kCtrlF:
        PutBack(e, kMaxAnswer, screen);
        break;
      case kEnter:
        screen.EndLine();
        return true;
      default:  // every other control key, Ctrl-C and Ctrl-Z included
        break;
    }
    return false;
  }
  // A multi-byte key must be one character from 0x80 up, never a control byte
  // hidden inside it.
  for (size_t k = 0; k < key.length; ++k)
    if (key.bytes[k] < 0x20) return false;
  Insert(e, key, screen);
  return false;
}

bool ReadLine(Keyboard& keyboard, Screen& screen, LineEditor* editor) {
  StartLine(editor);
  keyboard.BeginKeys();
  bool ended = false;
  bool broken = false;
  while (!ended && !broken) {
    Key key = keyboard.ReadKey();
    broken = keyboard.TakeBreak();
    if (!broken) ended = ApplyKey(editor, key, screen);
  }
  keyboard.EndKeys();
  return !broken;
}

}  // namespace phoneidx
