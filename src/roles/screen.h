// The screen itself, never standard output: text at the cursor, the cursor's
// row, and moves within the rows written.
#ifndef PHONEIDX_ROLES_SCREEN_H
#define PHONEIDX_ROLES_SCREEN_H

#include <stddef.h>
#include <stdint.h>

namespace phoneidx {

class Screen {
 public:
  virtual void WriteText(const char* text, size_t length) = 0;
  virtual void EndLine() = 0;  // carriage return and line feed
  virtual int CursorRow() = 0;  // counted from 1
  virtual void MoveTo(int column, int row) = 0;  // counted from 1
  // Output may be held back; true when the screen is due to be refreshed, so
  // that a fast-changing counter is drawn only as often as anyone can see it.
  virtual bool RefreshDue() = 0;
  virtual void Refresh() = 0;
  // Takes these bytes, the last shown by the line editor, off the screen
  // again and leaves the cursor where the first of them stood.
  virtual void EraseShown(const uint8_t* bytes, size_t length) = 0;

 protected:
  ~Screen() {}
};

}  // namespace phoneidx

#endif
