// The terminal's bytes as the line editor's keys. A lone ESC is the Esc key
// and also the start of the sequences that cursor and function keys send;
// they are told apart by time, as terminal editors do: a sequence's bytes come
// together, a user's next key comes later. Kept apart from the terminal so
// that every case can be tried without one.
#ifndef PHONEIDX_HOSTS_POSIX_KEY_DECODER_H
#define PHONEIDX_HOSTS_POSIX_KEY_DECODER_H

#include "roles/keyboard.h"

namespace phoneidx {

// Where the bytes come from.
class ByteSource {
 public:
  static const int kNone = -1;         // nothing within the wait, or the input is gone
  static const int kInterrupted = -2;  // a signal asks the reader to look up
  // The next byte; `wait_ms` < 0 waits for as long as it takes.
  virtual int NextByte(int wait_ms) = 0;

 protected:
  ~ByteSource() {}
};

const int kSequenceWaitMs = 50;  // how long a sequence's next byte may take

struct DecodedKey {
  enum Kind { kKey, kQuit, kInterrupted, kGone } kind;
  Key key;  // kKey: the key; length 0 for one that gives no character
};

class KeyDecoder {
 public:
  // `quit_key`: the byte that is the keyboard break, or -1 for none.
  KeyDecoder(bool utf8, int quit_key) : utf8_(utf8), quit_key_(quit_key) {}

  DecodedKey Next(ByteSource& source);
  // Forgets bytes read ahead (the keyboard buffer is emptied).
  void Discard() { held_ = 0; }

 private:
  int Byte(ByteSource& source, int wait_ms);
  void Hold(int b);
  DecodedKey Escape(ByteSource& source);

  bool utf8_;
  int quit_key_;
  int held_bytes_[3] = {0, 0, 0};  // read ahead, given out first, oldest first
  int held_ = 0;
};

}  // namespace phoneidx

#endif
