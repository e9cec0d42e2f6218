// Names and phones from the BBS's files as text for the sysop's screen. The
// files hold bytes of the DOS machine's code page (437 on most BBSes); they
// are decoded by the charset chosen and given out as UTF-8, with every byte
// that could drive a terminal (C0 controls, DEL, the C1 range, invalid UTF-8)
// written as \xNN instead.
#ifndef PHONEIDX_DISPLAY_CHARSET_H
#define PHONEIDX_DISPLAY_CHARSET_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "roles/shown_text.h"
#include "text/code_page.h"

namespace phoneidx {

// The bytes decoded and escaped, as UTF-8 (kRaw: the bytes themselves, with
// the same escapes, for a terminal that shows the BBS's own code page).
std::string Shown(const uint8_t* bytes, size_t length, Charset charset);
inline std::string Shown(const std::string& bytes, Charset charset) {
  return Shown(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), charset);
}

// The other way, for a name typed by the sysop: UTF-8 text as the file's
// bytes, false when a character has no byte in the charset (such a name
// matches nobody). kUtf8 and kRaw keep the bytes.
bool Stored(const std::string& utf8, Charset charset, std::string* out);

// Screen columns of escaped UTF-8 text, the same on every host: combining
// marks take none, East Asian wide characters two, everything else one.
size_t Columns(const std::string& utf8);

}  // namespace phoneidx

#endif
