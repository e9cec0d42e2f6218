// Just enough UTF-8 for a terminal: how many bytes a character has and how
// many screen columns it takes.
#ifndef PHONEIDX_DISPLAY_UTF8_H
#define PHONEIDX_DISPLAY_UTF8_H

#include <stddef.h>
#include <stdint.h>

namespace phoneidx {

// Bytes that follow a lead byte (0 for ASCII and for bytes that cannot lead).
size_t Utf8Continuations(uint8_t lead);

// Screen columns of `length` bytes as a UTF-8 terminal shows them; a byte
// that is not part of a well-formed character counts as one column.
// `utf8` false: one column a byte.
size_t DisplayWidth(const uint8_t* bytes, size_t length, bool utf8);

}  // namespace phoneidx

#endif
