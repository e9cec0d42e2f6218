/*
 * Each test scripts a list of keys, plays it through a fake console into ReadLine, and compares
 * the text the editor holds with the text left on the screen. Edit does this on a fresh console
 * and a fresh editor, so no case sees another's leftovers. The last test calls ReadLine itself,
 * because it also looks at the cursor's row and at a break.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_host.h"
#include "line_editor/line_editor.h"

namespace phoneidx {
namespace {

const Key kEnter = FakeConsole::Char(0x0D), kBackspace = FakeConsole::Char(0x08),
          kCtrlS = FakeConsole::Char(0x13), kEsc = FakeConsole::Char(0x1B), kCtrlA = FakeConsole::Char(0x01),
          kCtrlD = FakeConsole::Char(0x04), kCtrlF = FakeConsole::Char(0x06);

// Going through unsigned char keeps 0xE9 as 0xE9 where plain char is signed. Each byte becomes a
// key of its own, so a UTF-8 character that must arrive as one key is built with
// FakeConsole::Bytes instead.
std::vector<Key> Typed(const std::string& text) {
  std::vector<Key> keys;
  for (unsigned char c : text) keys.push_back(FakeConsole::Char(c));
  return keys;
}

// The left list is taken by value, so a chain grows a copy from left to right and leaves its
// operands unchanged. A chain must begin with a list, as two bare keys have no operator here.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<Key> operator+(std::vector<Key> a, const Key& k) {
  a.push_back(k);
  return a;
}

struct Result {
  bool ended;
  std::string answer;
  std::string shown;
};

Result Edit(const std::vector<Key>& keys) {
  FakeConsole host;
  host.keys = keys;
  LineEditor editor;
  bool ended = ReadLine(host, host, &editor);
  EXPECT_FALSE(host.keys_active) << "keys must be ended on every way out";
  return Result{ended, std::string(reinterpret_cast<const char*>(editor.text), editor.length),
                host.Row(1)};
}

// Erased bytes can be put back until they are overtyped. After "abc" and Esc, an x takes the first
// place and Ctrl-F restores the second and third, giving "xbc".
TEST(LineEditor, KeysDoWhatTheyShould) {
  const std::string e_acute = "\xC3\xA9";
  struct Case {
    const char* label;
    std::vector<Key> keys;
    std::string answer;
  } cases[] = {
      {"plain text and blanks", Typed("C:\\My BBS ") + kEnter, "C:\\My BBS "},
      {"empty answer", {kEnter}, ""},
      {"backspace erases one", Typed("abc") + kBackspace + kEnter, "ab"},
      {"Ctrl-S erases one", Typed("abc") + kCtrlS + kCtrlS + kEnter, "a"},
      {"backspace on nothing", std::vector<Key>{kBackspace} + Typed("x") + kEnter, "x"},
      {"Esc erases the line", Typed("abc") + kEsc + Typed("d") + kEnter, "d"},
      {"Ctrl-A erases the line", Typed("abc") + kCtrlA + kEnter, ""},
      {"Ctrl-D puts back one", Typed("abc") + kBackspace + kBackspace + kCtrlD + kEnter, "ab"},
      {"Ctrl-F puts back all", Typed("abc") + kEsc + kCtrlF + kEnter, "abc"},
      {"put back after overtyping", Typed("abc") + kEsc + Typed("x") + kCtrlF + kEnter, "xbc"},
      {"put back stops where nothing was typed", Typed("ab") + kCtrlD + kCtrlF + kEnter, "ab"},
      {"Ctrl-D past the end of what was typed",
       Typed("abc") + kBackspace + kCtrlD + kCtrlD + kEnter, "abc"},
      {"other control keys are ignored",
       Typed("a") + FakeConsole::Char(0x03) + FakeConsole::Char(0x1A) + FakeConsole::Char(0x09) +
           FakeConsole::Char(0x00) + FakeConsole::NoChar() + Typed("b") + kEnter,
       "ab"},
      {"bytes from 0x80 up are characters", Typed("\x80\xFF\xE9") + kEnter, "\x80\xFF\xE9"},
      {"a UTF-8 character is erased whole",
       Typed("a") + FakeConsole::Bytes(e_acute) + kBackspace + kEnter, "a"},
      {"a UTF-8 character is put back whole",
       Typed("a") + FakeConsole::Bytes(e_acute) + kEsc + kCtrlD + kCtrlD + kEnter, "a" + e_acute},
      {"an overtyped character's rest is never put back",
       Typed("a") + FakeConsole::Bytes(e_acute) + kBackspace + Typed("b") + kCtrlF + kEnter, "ab"},
      {"a key that hides a control byte is ignored", std::vector<Key>{FakeConsole::Bytes("\xC3\x08")} + kEnter, ""},
      {"keys after Enter are left alone", Typed("a") + kEnter + Typed("b"), "a"},
  };
  for (const Case& c : cases) {
    Result r = Edit(c.keys);
    EXPECT_TRUE(r.ended) << c.label;
    EXPECT_EQ(r.answer, c.answer) << c.label;
    EXPECT_EQ(r.shown, c.answer) << c.label << ": the screen and the answer differ";
  }
}

TEST(LineEditor, HoldsAtMost126Characters) {
  // One more than the limit: the 127th is dropped and Enter still ends the line.
  Result r = Edit(Typed(std::string(127, 'x')) + kEnter);
  EXPECT_EQ(r.answer, std::string(126, 'x'));
  EXPECT_EQ(r.shown, std::string(126, 'x'));

  // A 2-byte character does not fit when 125 bytes are held.
  r = Edit(Typed(std::string(125, 'x')) + FakeConsole::Bytes("\xC3\xA9") + Typed("y") + kEnter);
  // 125 + 2 = 127 is over 126, so the character is refused whole; the one-byte y still fits as the
  // 126th.
  EXPECT_EQ(r.answer, std::string(125, 'x') + "y");
  EXPECT_EQ(r.shown, r.answer);

  // Erasing and putting back never goes past the limit either.
  r = Edit(Typed(std::string(130, 'x')) + kEsc + kCtrlF + Typed("z") + kEnter);
  // Of 130 typed, 126 were kept; Ctrl-F brings back exactly those, which leaves no room for z.
  EXPECT_EQ(r.answer, std::string(126, 'x'));
}

TEST(LineEditor, EnterMovesToTheNextRowAndABreakEndsTheLine) {
  FakeConsole host;
  host.keys = Typed("ab") + kEnter;
  LineEditor editor;
  ASSERT_TRUE(ReadLine(host, host, &editor));
  EXPECT_EQ(host.CursorRow(), 2);

  FakeConsole broken;
  broken.keys = Typed("ab") + FakeConsole::BreakKey() + Typed("c") + kEnter;
  // The c and the Enter come after the break and must not be read into the line, so the row stays
  // at "ab".
  EXPECT_FALSE(ReadLine(broken, broken, &editor));
  EXPECT_FALSE(broken.keys_active);
  EXPECT_EQ(broken.Row(1), "ab");
}

}  // namespace
}  // namespace phoneidx
