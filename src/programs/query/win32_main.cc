// phoneidx-query on Windows: names shown in the console's code page, or as
// UTF-8 into a file or a pipe, the same bytes as on POSIX.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/utf8_shown_text.h"
#include "hosts/win32/console_text.h"
#include "hosts/win32/win32_environment.h"
#include "hosts/win32/win32_files.h"
#include "hosts/win32/win32_paths.h"
#include "hosts/win32/win32_write_locks.h"
#include "query/query_cli.h"

namespace {

class StandardOut : public phoneidx::StreamTextSink {
 public:
  explicit StandardOut(bool console) : StreamTextSink(std::cout), console_(console) {}
  // CSV is the same bytes as on every host; a table has the host's line ends.
  void AnswerIsCsv(bool csv) override {
    if (!console_) phoneidx::StdoutLineEnds(csv);
  }
  bool Flushed() override { return static_cast<bool>(std::cout.flush()); }

 private:
  bool console_;
};

}  // namespace

int main(int argc, char** argv) {
  phoneidx::Win32Environment environment;
  phoneidx::Win32Files files(phoneidx::Win32Files::kReadOnly);
  phoneidx::Win32Paths paths;
  phoneidx::Utf8ShownText shown;
  phoneidx::Win32WriteLocks locks;
  std::unique_ptr<std::streambuf> out_console = phoneidx::ConsoleCodePage(std::cout, STD_OUTPUT_HANDLE);
  std::unique_ptr<std::streambuf> err_console = phoneidx::ConsoleCodePage(std::cerr, STD_ERROR_HANDLE);
  StandardOut out(out_console != nullptr);
  phoneidx::StreamTextSink err(std::cerr);
  phoneidx::QueryRoles roles{environment, files, paths, shown, locks, out, err, "phoneidx-query"};
  // What the sysop typed is read as UTF-8; HOME is a path, opened as the
  // host gave it.
  const std::vector<std::string> utf8 = phoneidx::Utf8Arguments();
  const size_t count = argc > 0 ? static_cast<size_t>(argc - 1) : 0;
  std::vector<const char*> typed;
  for (size_t k = 0; utf8.size() == count && k < count; ++k) typed.push_back(utf8[k].c_str());
  const int status = typed.size() == count && count > 0
                         ? phoneidx::RunQuery(typed.data(), count, argv + 1, roles)
                         : phoneidx::RunQuery(argv + (argc > 0 ? 1 : 0), count, nullptr, roles);
  std::cout.flush();
  std::cerr.flush();
  return status;
}
