#include "host/dos/dos_host.h"

using phoneidx::dos::HighLow;
using phoneidx::dos::Offset;
using phoneidx::dos::Regs;

// Set by the interrupt handlers in start.S, which reach them through CS.
extern "C" {
volatile uint8_t g_break_mark;
volatile uint8_t g_critical_seen;
volatile uint16_t g_critical_code;
void break_handler();
void critical_handler();
}

namespace phoneidx {
namespace {

const uint16_t kFailOnInt24 = 83;  // DOS's answer to a call whose critical error was failed
const uint16_t kBiosData = 0x0040;

Regs R(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r = {ax, bx, cx, dx, 0, 0, false};
  return r;
}

size_t Length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

dos::Vector Ours(void (*handler)()) {
  dos::Vector v = {Offset(reinterpret_cast<const void*>(handler)), dos::CodeSegment()};
  return v;
}

const char kNullDevice[] = "NUL";

// A standard handle the parent closed is filled with NUL, so that no file
// opened later gets its number and receives the "Runtime error" line.
void ClaimStandardHandles() {
  for (uint16_t h = 0; h <= 2; ++h) {
    Regs r = R(0x4400, h);  // device information: fails on a closed handle
    dos::Int21(r);
    if (!r.carry || r.ax != 6) continue;
    r = R(0x3D02, 0, 0, Offset(kNullDevice));
    dos::Int21(r);
    if (r.carry || r.ax == h) continue;
    const uint16_t null = r.ax;
    r = R(0x4600, null, h);  // make h a copy of it
    dos::Int21(r);
    r = R(0x3E00, null);
    dos::Int21(r);
  }
}

}  // namespace

DosHost::DosHost() {
  ClaimStandardHandles();
  saved_1b_ = dos::GetVector(0x1B);
  saved_23_ = dos::GetVector(0x23);
  saved_24_ = dos::GetVector(0x24);
  dos::SetVector(0x1B, Ours(break_handler));
  dos::SetVector(0x23, Ours(break_handler));
  dos::SetVector(0x24, Ours(critical_handler));
  vectors_taken_ = true;

  Regs r = R(0x0F00);  // video mode: AH = columns, BH = page
  dos::Int10(r);
  columns_ = static_cast<uint8_t>(r.ax >> 8);
  page_ = static_cast<uint8_t>(r.bx >> 8);
  uint8_t last_row = dos::PeekByte(kBiosData, 0x84);  // EGA and later; 0 on older machines
  rows_ = last_row >= 24 ? static_cast<uint8_t>(last_row + 1) : 25;
  r = R(0x0300, HighLow(page_, 0));
  dos::Int10(r);
  row_ = static_cast<uint8_t>(r.dx >> 8);
  column_ = static_cast<uint8_t>(r.dx);
  r = R(0x0800, HighLow(page_, 0));  // the colours under the cursor
  dos::Int10(r);
  attribute_ = static_cast<uint8_t>(r.ax >> 8);
}

void DosHost::Finish() {
  if (!vectors_taken_) return;
  dos::SetVector(0x1B, saved_1b_);
  dos::SetVector(0x23, saved_23_);
  dos::SetVector(0x24, saved_24_);
  vectors_taken_ = false;
}

// --- Environment and command line -----------------------------------------

size_t DosHost::environment(const char* name, char* out, size_t capacity) {
  const uint16_t segment = *reinterpret_cast<const volatile uint16_t*>(0x2C);  // in the PSP
  const size_t name_length = Length(name);
  uint16_t at = 0;
  while (dos::PeekByte(segment, at) != 0) {
    // One "NAME=value" string.
    size_t k = 0;
    while (k < name_length && dos::PeekByte(segment, static_cast<uint16_t>(at + k)) == static_cast<uint8_t>(name[k])) ++k;
    bool match = k == name_length && dos::PeekByte(segment, static_cast<uint16_t>(at + k)) == '=';
    uint16_t value = static_cast<uint16_t>(at + k + 1);
    while (dos::PeekByte(segment, at) != 0) ++at;
    ++at;
    if (!match) continue;
    size_t length = 0;
    for (uint16_t p = value; dos::PeekByte(segment, p) != 0; ++p, ++length)
      if (length < capacity) out[length] = static_cast<char>(dos::PeekByte(segment, p));
    return length;
  }
  return 0;
}

size_t DosHost::command_tail(char* out, size_t capacity) {
  // In the PSP, at offset 80h: the tail's length, then the tail itself.
  const volatile uint8_t* tail = reinterpret_cast<const volatile uint8_t*>(0x80);
  size_t length = tail[0];
  for (size_t k = 0; k < length && k < capacity; ++k) out[k] = static_cast<char>(tail[1 + k]);
  return length;
}

// --- Files ----------------------------------------------------------------

DosError DosHost::Call(Regs& r) {
  g_critical_seen = 0;
  dos::Int21(r);
  if (!r.carry) return 0;
  // A critical error answered "fail": 150 plus DOS's device error code.
  if (r.ax == kFailOnInt24 || g_critical_seen) return static_cast<DosError>(150 + (g_critical_code & 0x1F));
  return static_cast<DosError>(r.ax);
}

DosError DosHost::open_existing(const char* name, int* handle) {
  if (Length(name) > kDosMaxFileName) return 3;
  Regs r = R(0x3D02, 0, 0, Offset(name));  // read and write, compatibility sharing
  DosError error = Call(r);
  if (!error) *handle = r.ax;
  return error;
}

DosError DosHost::create(const char* name, int* handle) {
  if (Length(name) > kDosMaxFileName) return 3;
  Regs r = R(0x3C00, 0, 0, Offset(name));  // no attributes
  DosError error = Call(r);
  if (!error) *handle = r.ax;
  return error;
}

DosError DosHost::seek(int handle, uint32_t position) {
  Regs r = R(0x4200, static_cast<uint16_t>(handle), static_cast<uint16_t>(position >> 16),
             static_cast<uint16_t>(position));
  return Call(r);
}

DosError DosHost::read(int handle, void* buffer, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    Regs r = R(0x3F00, static_cast<uint16_t>(handle), static_cast<uint16_t>(size - *done),
               Offset(static_cast<uint8_t*>(buffer) + *done));
    if (DosError error = Call(r)) return error;
    if (r.ax == 0) break;  // end of file: a short read
    *done += r.ax;
  }
  return 0;
}

DosError DosHost::write(int handle, const void* data, size_t size, size_t* done) {
  *done = 0;
  if (size == 0) return 0;  // a write of nothing would cut the file here
  Regs r = R(0x4000, static_cast<uint16_t>(handle), static_cast<uint16_t>(size), Offset(data));
  if (DosError error = Call(r)) return error;
  *done = r.ax;  // fewer than asked: the disk is full
  return 0;
}

uint32_t DosHost::file_size(int handle) {
  // Where the file stands, its end, and back: the position is unchanged.
  const uint16_t h = static_cast<uint16_t>(handle);
  Regs r = R(0x4201, h, 0, 0);
  if (Call(r)) return 0;
  uint16_t here_high = r.dx, here_low = r.ax;
  r = R(0x4202, h, 0, 0);
  if (Call(r)) return 0;
  uint32_t size = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  r = R(0x4200, h, here_high, here_low);
  Call(r);
  return size;
}

DosError DosHost::close(int handle) {
  Regs r = R(0x3E00, static_cast<uint16_t>(handle));
  return Call(r);
}

// --- Screen ---------------------------------------------------------------

void DosHost::Place() {
  Regs r = R(0x0200, HighLow(page_, 0), 0, HighLow(row_, column_));
  dos::Int10(r);
}

void DosHost::NextRow() {
  column_ = 0;
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // The bottom row: scroll the screen up one row, the new row in our colours.
  Regs r = R(0x0601, HighLow(attribute_, 0), 0, HighLow(static_cast<uint8_t>(rows_ - 1), static_cast<uint8_t>(columns_ - 1)));
  dos::Int10(r);
}

void DosHost::Put(uint8_t c) {
  Regs r = R(HighLow(0x09, c), HighLow(page_, attribute_), 1);
  dos::Int10(r);
  if (++column_ >= columns_) NextRow();
  Place();
}

void DosHost::write_text(const char* text, size_t length) {
  for (size_t k = 0; k < length; ++k) Put(static_cast<uint8_t>(text[k]));
}

void DosHost::end_line() {
  NextRow();
  Place();
}

int DosHost::cursor_row() {
  Regs r = R(0x0300, HighLow(page_, 0));
  dos::Int10(r);
  row_ = static_cast<uint8_t>(r.dx >> 8);
  column_ = static_cast<uint8_t>(r.dx);
  return row_ + 1;
}

void DosHost::move_cursor(int column, int row) {
  column_ = static_cast<uint8_t>(column - 1);
  row_ = static_cast<uint8_t>(row - 1);
  Place();
}

// The BIOS clock ticks 18.2 times a second: the counter is drawn once a tick.
bool DosHost::refresh_due() { return dos::PeekWord(kBiosData, 0x6C) != last_tick_; }
void DosHost::refresh() { last_tick_ = dos::PeekWord(kBiosData, 0x6C); }

// --- Keyboard ---------------------------------------------------------------

void DosHost::begin_keys() {}
void DosHost::end_keys() {}

Key DosHost::read_key() {
  Key none = {{0, 0, 0, 0}, 0};
  for (;;) {
    if (g_break_mark) return none;
    Regs r = R(0x0100);
    if (!dos::Int16(r)) break;  // a key is waiting
    asm volatile("int $0x28");  // idle: let resident programs run
  }
  Regs r = R(0x0000);
  dos::Int16(r);
  uint8_t ascii = static_cast<uint8_t>(r.ax), scan = static_cast<uint8_t>(r.ax >> 8);
  // Cursor and function keys give 00h (or E0h with a scan code): no character.
  if (ascii == 0 || (ascii == 0xE0 && scan != 0)) return none;
  Key key = {{ascii, 0, 0, 0}, 1};
  return key;
}

void DosHost::erase_shown(const uint8_t* /*bytes*/, size_t length) {
  cursor_row();
  long here = static_cast<long>(row_) * columns_ + column_;
  long there = here - static_cast<long>(length);
  if (there < 0) there = 0;
  row_ = static_cast<uint8_t>(there / columns_);
  column_ = static_cast<uint8_t>(there % columns_);
  Place();
  Regs r = R(HighLow(0x09, ' '), HighLow(page_, attribute_), static_cast<uint16_t>(here - there));
  dos::Int10(r);
}

bool DosHost::take_break() {
  if (!g_break_mark) return false;
  g_break_mark = 0;
  return true;
}

void DosHost::discard_typeahead() {
  for (;;) {
    Regs r = R(0x0100);
    if (dos::Int16(r)) return;
    r = R(0x0000);
    dos::Int16(r);
  }
}

// --- Standard output --------------------------------------------------------

void DosHost::report_line(const char* text, size_t length) {
  char line[96];
  size_t n = 0;
  for (; n < length && n < sizeof line - 2; ++n) line[n] = text[n];
  line[n++] = '\r';
  line[n++] = '\n';
  Regs r = R(0x4000, 1, static_cast<uint16_t>(n), Offset(line));
  Call(r);
}

}  // namespace phoneidx
