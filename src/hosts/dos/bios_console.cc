#include "hosts/dos/dos_host.h"

extern "C" volatile uint8_t g_break_mark;  // set by the break handler in handlers.S

namespace phoneidx {
namespace {

using dos::HighLow;
using dos::Regs;

const uint16_t kBiosData = 0x0040;

}  // namespace

BiosConsole::BiosConsole() {
  Regs r = DosRegs(0x0F00);  // video mode: AH = columns, BH = page
  dos::Int10(r);
  columns_ = static_cast<uint8_t>(r.ax >> 8);
  page_ = static_cast<uint8_t>(r.bx >> 8);
  uint8_t last_row = dos::PeekByte(kBiosData, 0x84);  // EGA and later; 0 on older machines
  rows_ = last_row >= 24 ? static_cast<uint8_t>(last_row + 1) : 25;
  r = DosRegs(0x0300, HighLow(page_, 0));
  dos::Int10(r);
  row_ = static_cast<uint8_t>(r.dx >> 8);
  column_ = static_cast<uint8_t>(r.dx);
  r = DosRegs(0x0800, HighLow(page_, 0));  // the colours under the cursor
  dos::Int10(r);
  attribute_ = static_cast<uint8_t>(r.ax >> 8);
}

void BiosConsole::Place() {
  Regs r = DosRegs(0x0200, HighLow(page_, 0), 0, HighLow(row_, column_));
  dos::Int10(r);
}

void BiosConsole::NextRow() {
  column_ = 0;
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // The bottom row: scroll the screen up one row, the new row in our colours.
  Regs r = DosRegs(0x0601, HighLow(attribute_, 0), 0, HighLow(static_cast<uint8_t>(rows_ - 1), static_cast<uint8_t>(columns_ - 1)));
  dos::Int10(r);
}

void BiosConsole::Put(uint8_t c) {
  Regs r = DosRegs(HighLow(0x09, c), HighLow(page_, attribute_), 1);
  dos::Int10(r);
  if (++column_ >= columns_) NextRow();
  Place();
}

void BiosConsole::WriteText(const char* text, size_t length) {
  for (size_t k = 0; k < length; ++k) Put(static_cast<uint8_t>(text[k]));
}

void BiosConsole::EndLine() {
  NextRow();
  Place();
}

int BiosConsole::CursorRow() {
  Regs r = DosRegs(0x0300, HighLow(page_, 0));
  dos::Int10(r);
  row_ = static_cast<uint8_t>(r.dx >> 8);
  column_ = static_cast<uint8_t>(r.dx);
  return row_ + 1;
}

void BiosConsole::MoveTo(int column, int row) {
  column_ = static_cast<uint8_t>(column - 1);
  row_ = static_cast<uint8_t>(row - 1);
  Place();
}

// The BIOS clock ticks 18.2 times a second: the counter is drawn once a tick.
bool BiosConsole::RefreshDue() { return dos::PeekWord(kBiosData, 0x6C) != last_tick_; }
void BiosConsole::Refresh() { last_tick_ = dos::PeekWord(kBiosData, 0x6C); }

// --- Keyboard ---------------------------------------------------------------

Key BiosConsole::ReadKey() {
  Key none = {{0, 0, 0, 0}, 0};
  for (;;) {
    if (g_break_mark) return none;
    Regs r = DosRegs(0x0100);
    if (!dos::Int16(r)) break;  // a key is waiting
    asm volatile("int $0x28");  // idle: let resident programs run
  }
  Regs r = DosRegs(0x0000);
  dos::Int16(r);
  uint8_t ascii = static_cast<uint8_t>(r.ax), scan = static_cast<uint8_t>(r.ax >> 8);
  // Cursor and function keys give 00h (or E0h with a scan code): no character.
  if (ascii == 0 || (ascii == 0xE0 && scan != 0)) return none;
  Key key = {{ascii, 0, 0, 0}, 1};
  return key;
}

void BiosConsole::EraseShown(const uint8_t* /*bytes*/, size_t length) {
  CursorRow();
  long here = static_cast<long>(row_) * columns_ + column_;
  long there = here - static_cast<long>(length);
  if (there < 0) there = 0;
  row_ = static_cast<uint8_t>(there / columns_);
  column_ = static_cast<uint8_t>(there % columns_);
  Place();
  Regs r = DosRegs(HighLow(0x09, ' '), HighLow(page_, attribute_), static_cast<uint16_t>(here - there));
  dos::Int10(r);
}

bool BiosConsole::TakeBreak() {
  if (!g_break_mark) return false;
  g_break_mark = 0;
  return true;
}

void BiosConsole::DiscardTypeahead() {
  for (;;) {
    Regs r = DosRegs(0x0100);
    if (dos::Int16(r)) return;
    r = DosRegs(0x0000);
    dos::Int16(r);
  }
}

}  // namespace phoneidx
