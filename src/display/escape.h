// Bytes from the BBS's files made safe to show: control bytes are written as
// \xNN, so that a damaged record cannot drive the terminal.
#ifndef PHONEIDX_DISPLAY_ESCAPE_H
#define PHONEIDX_DISPLAY_ESCAPE_H

#include <string>

namespace phoneidx {

std::string Printable(const std::string& bytes);

}  // namespace phoneidx

#endif
