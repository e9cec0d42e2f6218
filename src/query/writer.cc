/*
 * Formats text, numbers and file bytes one character at a time into a fixed buffer, which goes to
 * the sink when it is full, on Flush and on destruction. Put first pays out the blanks still owed,
 * Raw stores without looking at them, and EndLine forgets them.
 */
#include "query/writer.h"

#include "failure/failure.h"

namespace phoneidx {

size_t TextLength(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

size_t DecimalWidth(uint64_t value) {
  size_t n = 1;
  for (; value >= 10; value /= 10) ++n;
  return n;
}

void Writer::Raw(char c) {
  // Flushing before the store always leaves room for one character, so used_ never passes 256.
  if (used_ == sizeof buffer_) Flush();
  buffer_[used_++] = c;
}

void Writer::Put(char c) {
  for (; blanks_ > 0; --blanks_) Raw(' ');
  Raw(c);
}

void Writer::Write(const char* text, size_t length) {
  for (size_t k = 0; k < length; ++k) Put(text[k]);
}

Writer& Writer::Text(const char* text) {
  Write(text, TextLength(text));
  return *this;
}

Writer& Writer::Decimal(uint64_t value) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615; they are found lowest first
  // and put in reverse.
  char digits[20];
  size_t n = 0;
  do {
    const uint64_t tenth = value / 10;  // a 16-bit target has division only
    digits[n++] = static_cast<char>('0' + (value - tenth * 10));
    value = tenth;
  } while (value);
  while (n) Put(digits[--n]);
  return *this;
}

Writer& Writer::Hex8(uint32_t value) {
  const char kHex[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) Put(kHex[(value >> shift) & 0xF]);
  return *this;
}

Writer& Writer::Shown(const uint8_t* bytes, size_t length, Charset charset) {
  shown_.Show(bytes, length, charset, this);
  return *this;
}

Writer& Writer::Shown(const char* text, Charset charset) {
  return Shown(reinterpret_cast<const uint8_t*>(text), TextLength(text), charset);
}

Writer& Writer::Error(DosError error) {
  return Text(DosErrorText(error)).Text(" (error ").Decimal(static_cast<uint64_t>(error)).Text(")");
}

void Writer::EndLine() {
  blanks_ = 0;
  Raw('\n');
}

void Writer::Flush() {
  if (used_) sink_.Write(buffer_, used_);
  used_ = 0;
}

}  // namespace phoneidx
