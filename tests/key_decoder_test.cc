// The terminal's key decoder on scripted input: bytes that arrive together,
// and pauses longer than a key sequence's bytes ever take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/posix/key_decoder.h"

namespace phoneidx {
namespace {

// Each burst arrives at once; between bursts lies a pause that a waiting
// read sees as "nothing in time". After the last burst the input is gone.
class Bursts final : public ByteSource {
 public:
  explicit Bursts(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}
  int NextByte(int wait_ms) override {
    if (burst_ < bursts_.size() && at_ == bursts_[burst_].size()) {
      if (wait_ms >= 0) return kNone;  // the next burst comes later
      ++burst_;
      at_ = 0;
    }
    if (burst_ >= bursts_.size()) return kNone;
    return static_cast<unsigned char>(bursts_[burst_][at_++]);
  }

 private:
  std::vector<std::string> bursts_;
  size_t burst_ = 0, at_ = 0;
};

// What the decoder makes of the bursts: each key's bytes, "" for a key that
// gives no character, "<quit>" for the quit key.
std::vector<std::string> Decode(const std::vector<std::string>& bursts, bool utf8 = true) {
  Bursts source(bursts);
  KeyDecoder decoder(utf8, 0x1C);
  std::vector<std::string> keys;
  for (int guard = 0; guard < 100; ++guard) {
    DecodedKey d = decoder.Next(source);
    if (d.kind == DecodedKey::kGone) break;
    if (d.kind == DecodedKey::kQuit) keys.push_back("<quit>");
    if (d.kind == DecodedKey::kKey) keys.push_back(std::string(reinterpret_cast<const char*>(d.key.bytes), d.key.length));
  }
  return keys;
}

TEST(KeyDecoder, TellsEscFromSequencesByTime) {
  struct Case {
    const char* what;
    std::vector<std::string> bursts;
    std::vector<std::string> keys;
  } cases[] = {
      {"a lone Esc", {"\x1b"}, {"\x1b"}},
      {"Esc then a letter in one read (Alt-letter too)", {"\x1bx"}, {"\x1b", "x"}},
      {"Esc, a pause, a letter", {"\x1b", "x"}, {"\x1b", "x"}},
      {"Esc then Enter in one read", {"\x1b\r"}, {"\x1b", "\r"}},
      {"two Escs at once", {"\x1b\x1b"}, {"\x1b", "\x1b"}},
      {"Esc then a cursor key at once", {"\x1b\x1b[A"}, {"\x1b", ""}},
      {"a cursor key", {"\x1b[A"}, {""}},
      {"a function key by SS3", {"\x1bOP"}, {""}},
      {"a function key with a parameter", {"\x1b[15~"}, {""}},
      {"a key with a modifier", {"\x1b[1;5C"}, {""}},
      {"bracketed-paste markers around pasted text", {"\x1b[200~ab\x1b[201~"}, {"", "a", "b", ""}},
      {"an unknown sequence is ignored whole", {"\x1b[?1;2c" "x"}, {"", "x"}},
      {"an unknown sequence with an intermediate byte", {"\x1b[2 qx"}, {"", "x"}},
      {"a sequence cut short by a pause is dropped", {"\x1b[1;", "x"}, {"", "x"}},
      {"ESC [ alone is Esc and [", {"\x1b[", "x"}, {"\x1b", "[", "x"}},
      {"ESC O alone is Esc and O", {"\x1bO"}, {"\x1b", "O"}},
      {"ESC O and a control byte", {"\x1bO\x01"}, {"\x1b", "O", "\x01"}},
      {"a control byte inside a sequence ends it and counts", {"\x1b[1\x08"}, {"", "\x08"}},
      {"DEL is Backspace, LF is Enter", {"\x7f\n"}, {"\x08", "\r"}},
      {"UTF-8 is taken whole", {"\xc3\xa9\xe2\x82\xac"}, {"\xc3\xa9", "\xe2\x82\xac"}},
      {"UTF-8 cut short by a new key", {"\xc3x"}, {"\xc3", "x"}},
      {"UTF-8 cut short by a pause", {"\xe2\x82", "x"}, {"\xe2\x82", "x"}},
      {"the quit key", {"a\x1c" "b"}, {"a", "<quit>", "b"}},
      {"Esc then the quit key at once", {"\x1b\x1c"}, {"\x1b", "<quit>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bursts), c.keys);
  }
}

TEST(KeyDecoder, WithoutUtf8EveryByteIsAKey) {
  EXPECT_EQ(Decode({"\xc3\xa9"}, false), (std::vector<std::string>{"\xc3", "\xa9"}));
}

}  // namespace
}  // namespace phoneidx
