// The keyboard itself, never standard input: keys for the line editor and
// the keyboard-break mark.
#ifndef PHONEIDX_ROLES_KEYBOARD_H
#define PHONEIDX_ROLES_KEYBOARD_H

#include <stddef.h>
#include <stdint.h>

namespace phoneidx {

// One key as the line editor sees it: the bytes of one character (several
// for a UTF-8 terminal), a single control byte below 0x20, or nothing at all
// for a key that gives no character (cursor, function keys). Hosts give
// their keys DOS's codes: Enter is 0x0D, Backspace 0x08.
struct Key {
  uint8_t bytes[4];
  uint8_t length;
};

class Keyboard {
 public:
  // Bracket one typed line: keys are read one by one and not echoed.
  virtual void BeginKeys() = 0;
  virtual Key ReadKey() = 0;
  virtual void EndKeys() = 0;
  // The keyboard-break mark: returns it and clears it.
  virtual bool TakeBreak() = 0;
  virtual void DiscardTypeahead() = 0;

 protected:
  ~Keyboard() {}
};

}  // namespace phoneidx

#endif
