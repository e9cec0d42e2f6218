/*
 * Each conversion is built whole in a string first, so a null sink still yields the width and a
 * refused Store leaves out and *stored untouched.
 */
#include "hosts/common/utf8_shown_text.h"

#include <string.h>

#include <string>

#include "display/charset.h"

namespace phoneidx {

size_t Utf8ShownText::Show(const uint8_t* bytes, size_t length, Charset charset, TextSink* out) {
  const std::string shown = Shown(bytes, length, charset);
  if (out) out->Write(shown.data(), shown.size());
  return Columns(shown);
}

bool Utf8ShownText::Store(const uint8_t* typed, size_t length, Charset charset, uint8_t* out, size_t capacity,
                          size_t* stored) {
  std::string bytes;
  // The converted size can differ from the typed one, so capacity is checked against the result.
  if (!Stored(std::string(reinterpret_cast<const char*>(typed), length), charset, &bytes) || bytes.size() > capacity)
    return false;
  memcpy(out, bytes.data(), bytes.size());
  *stored = bytes.size();
  return true;
}

}  // namespace phoneidx
