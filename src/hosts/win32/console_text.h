// Text for standard output and error on Windows. Answers are made in UTF-8;
// a console is given them in its own code page (what it shows), a file or a
// pipe the UTF-8 bytes as they are.
#ifndef PHONEIDX_HOSTS_WIN32_CONSOLE_TEXT_H
#define PHONEIDX_HOSTS_WIN32_CONSOLE_TEXT_H

#include <windows.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace phoneidx {

// When `which` (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) is a console, `stream`
// writes to it through the console's output code page until the returned
// object goes; otherwise nothing changes and null is returned.
std::unique_ptr<std::streambuf> ConsoleCodePage(std::ostream& stream, DWORD which);

// Line ends of the C library's stdout: LF as written (binary), or CR LF.
void StdoutLineEnds(bool binary);

// Text in the ANSI code page (as main gets its arguments) as UTF-8.
std::string Utf8FromAnsi(const std::string& ansi);

}  // namespace phoneidx

#endif
