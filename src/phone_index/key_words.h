// The keys of key_checksum.h taken a 64-bit word at a time, for the fields
// of a user record: plain C++ with tables the compiler derives from the
// polynomial. Both read up to kFieldSlack bytes past `length` (never used),
// which a record always has after its Name, Phone1 and Phone2.
#ifndef PHONEIDX_PHONE_INDEX_KEY_WORDS_H
#define PHONEIDX_PHONE_INDEX_KEY_WORDS_H

#include <stddef.h>
#include <stdint.h>

namespace phoneidx {

const size_t kFieldSlack = 16;

// Eight slicing-table entries for eight bytes of a name.
uint32_t NameKeyByWords(const uint8_t* bytes, size_t length);
// One entry per byte of a phone's sixteen, chosen by the digit and by how
// many digits follow it, with no branch on the bytes.
uint32_t PhoneKeyByWords(const uint8_t* bytes, size_t length);

}  // namespace phoneidx

#endif
