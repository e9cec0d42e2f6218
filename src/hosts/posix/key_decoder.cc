#include "hosts/posix/key_decoder.h"

#include "display/utf8.h"

namespace phoneidx {
namespace {

const int kEsc = 0x1B;

DecodedKey Plain(int b) {
  DecodedKey d = {DecodedKey::kKey, {{static_cast<uint8_t>(b), 0, 0, 0}, 1}};
  return d;
}

DecodedKey NoCharacter() {
  DecodedKey d = {DecodedKey::kKey, {{0, 0, 0, 0}, 0}};
  return d;
}

bool IsFinal(int b) { return b >= 0x40 && b <= 0x7E; }
// Parameter (0x30-0x3F) and intermediate (0x20-0x2F) bytes of a CSI sequence.
bool IsInside(int b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

int KeyDecoder::Byte(ByteSource& source, int wait_ms) {
  if (held_ > 0) {
    int b = held_bytes_[0];
    for (int k = 1; k < held_; ++k) held_bytes_[k - 1] = held_bytes_[k];
    --held_;
    return b;
  }
  return source.NextByte(wait_ms);
}

void KeyDecoder::Hold(int b) {
  if (held_ < 3) held_bytes_[held_++] = b;
}

DecodedKey KeyDecoder::Next(ByteSource& source) {
  int b = Byte(source, -1);
  if (b == ByteSource::kInterrupted) return DecodedKey{DecodedKey::kInterrupted, {{0, 0, 0, 0}, 0}};
  if (b < 0) return DecodedKey{DecodedKey::kGone, {{0, 0, 0, 0}, 0}};
  if (quit_key_ >= 0 && b == quit_key_) return DecodedKey{DecodedKey::kQuit, {{0, 0, 0, 0}, 0}};
  if (b == kEsc) return Escape(source);
  if (b == 0x7F) b = 0x08;  // DEL is Backspace
  if (b == 0x0A) b = 0x0D;  // LF is Enter too
  DecodedKey d = Plain(b);
  size_t more = utf8_ ? Utf8Continuations(static_cast<uint8_t>(b)) : 0;
  while (more-- > 0) {
    int next = Byte(source, kSequenceWaitMs);
    if (next < 0) break;
    if ((next & 0xC0) != 0x80) {
      Hold(next);  // a new key: the character so far is given as it is
      break;
    }
    d.key.bytes[d.key.length++] = static_cast<uint8_t>(next);
  }
  return d;
}

// After an ESC: "ESC [ parameters final" (CSI) and "ESC O final" (SS3) are
// keys that give no character, read whole and ignored, whatever they mean
// (bracketed-paste markers and unknown keys included). ESC followed by
// anything else, or by nothing in time ("ESC [" and "ESC O" alone too), is
// the Esc key and what followed is the next key, so that a fast typist's Esc
// and the key after it both count.
DecodedKey KeyDecoder::Escape(ByteSource& source) {
  int next = Byte(source, kSequenceWaitMs);
  if (next == ByteSource::kInterrupted || next < 0) return Plain(kEsc);
  if (next == '[') {
    int first = Byte(source, kSequenceWaitMs);
    if (first < 0) {  // Esc, then '[' typed: nothing else came
      Hold('[');
      return Plain(kEsc);
    }
    Hold(first);
    for (;;) {
      int b = Byte(source, kSequenceWaitMs);
      if (b < 0 || IsFinal(b)) return NoCharacter();  // cut short in time: dropped whole
      if (!IsInside(b)) {
        Hold(b);  // a byte no sequence holds: the sequence is dropped, the byte is a key
        return NoCharacter();
      }
    }
  }
  if (next == 'O') {
    int b = Byte(source, kSequenceWaitMs);
    if (b >= 0 && IsFinal(b)) return NoCharacter();
    Hold('O');
    if (b >= 0) Hold(b);
    return Plain(kEsc);
  }
  Hold(next);
  return Plain(kEsc);
}

}  // namespace phoneidx
