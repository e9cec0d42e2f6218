// The run's dialogue on the console (the screen and the keyboard): text, the
// progress counter, and the keyboard break, noticed after every write and
// every key read.
#ifndef PHONEIDX_INDEX_RUN_DIALOGUE_H
#define PHONEIDX_INDEX_RUN_DIALOGUE_H

#include <stddef.h>
#include <stdint.h>

#include "bbs_files/bbs_files.h"
#include "roles/files.h"
#include "roles/keyboard.h"
#include "roles/screen.h"

namespace phoneidx {

const int kBreakStatus = 255;
const int kCounterColumn = 17;

class Dialogue {
 public:
  Dialogue(Screen& screen, Keyboard& keyboard) : screen_(screen), keyboard_(keyboard) {}

  void Text(const char* text);
  void Line(const char* text);  // text and a line end
  void EndLine();

  // The counter for record i: i, "/", and the record count at the moment the
  // counter reaches the screen. Drawing is put off until the screen is due for
  // a refresh or something else is written, so that a fast loop costs neither
  // terminal output nor a size check per record. Inline: it runs for every
  // record, between the system calls.
  void Counter(int32_t i) {
    if (broken_) return;
    counter_held_ = true;
    counter_i_ = i;
    if (screen_.RefreshDue()) RefreshCounter();
    CheckBreak();
  }
  // The user file whose record count the counter shows; set once, before
  // the loop.
  void CountRecordsOf(Files& files, const UserFile& users) {
    counter_files_ = &files;
    counter_users_ = &users;
  }
  // Draws a counter that is still held back.
  void Settle();

  // After a break that was noticed after a key read.
  void BreakAfterKeys();

  // True once a keyboard break has been noticed and answered with "^C": the
  // run must end with kBreakStatus before its next file step.
  bool broken() const { return broken_; }
  // Looks at the break mark now, between file steps, and answers a break
  // found there; true once broken.
  bool BreakNoticed() {
    if (!broken_) CheckBreak();
    return broken_;
  }

 private:
  void CheckBreak() {
    if (keyboard_.TakeBreak()) AnswerBreak();
  }
  void AnswerBreak();
  void DrawCounter();
  void RefreshCounter();

  Screen& screen_;
  Keyboard& keyboard_;
  bool broken_ = false;
  bool counter_held_ = false;
  int32_t counter_i_ = 0;
  Files* counter_files_ = nullptr;
  const UserFile* counter_users_ = nullptr;
};

}  // namespace phoneidx

#endif
