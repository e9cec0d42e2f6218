/*
 * Copies a string byte by byte, turning 07h into the four characters \x07 and passing 80h and up
 * unchanged.
 */
#include "display/escape.h"

#include <stdio.h>

namespace phoneidx {

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7F) {
      char escaped[5];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace phoneidx
