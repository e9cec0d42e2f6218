// phoneidx-query on Windows: names shown in the console's code page, or as
// UTF-8 into a file or a pipe, the same bytes as on POSIX.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/win32/console_text.h"
#include "hosts/win32/win32_environment.h"
#include "hosts/win32/win32_files.h"
#include "hosts/win32/win32_paths.h"
#include "query/query_cli.h"

int main(int argc, char** argv) {
  phoneidx::Win32Environment environment;
  phoneidx::Win32Files files(phoneidx::Win32Files::kReadOnly);
  phoneidx::Win32Paths paths;
  std::unique_ptr<std::streambuf> out_console = phoneidx::ConsoleCodePage(std::cout, STD_OUTPUT_HANDLE);
  std::unique_ptr<std::streambuf> err_console = phoneidx::ConsoleCodePage(std::cerr, STD_ERROR_HANDLE);
  phoneidx::QueryHost host{environment, files, paths, std::cout, std::cerr,
                           // CSV is the same bytes as on every host; a table has the
                           // host's line ends.
                           [&](bool csv) { if (!out_console) phoneidx::StdoutLineEnds(csv); },
                           phoneidx::Utf8Arguments()};
  const int status = phoneidx::RunQuery(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), host);
  std::cout.flush();
  std::cerr.flush();
  return status;
}
