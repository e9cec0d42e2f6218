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
#include <vector>

namespace phoneidx {

// When `which` (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) is a console, `stream`
// writes to it through the console's output code page until the returned
// object goes; otherwise nothing changes and null is returned.
std::unique_ptr<std::streambuf> ConsoleCodePage(std::ostream& stream, DWORD which);

// Line ends of the C library's stdout: LF as written (binary), or CR LF.
void StdoutLineEnds(bool binary);

// The command line's arguments after the program's name, in UTF-8 (main's
// own are in the ANSI code page, which may lack a name's characters).
std::vector<std::string> Utf8Arguments();

}  // namespace phoneidx

#endif
