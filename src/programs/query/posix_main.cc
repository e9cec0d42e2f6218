// phoneidx-query on a POSIX host: names shown in UTF-8.
#include <iostream>
#include <string>

#include "hosts/common/utf8_shown_text.h"
#include "hosts/posix/posix_environment.h"
#include "hosts/posix/posix_files.h"
#include "hosts/posix/posix_paths.h"
#include "hosts/posix/posix_write_locks.h"
#include "hosts/posix/standard_descriptors.h"
#include "query/query_cli.h"

namespace {

class StandardOut : public phoneidx::StreamTextSink {
 public:
  StandardOut() : StreamTextSink(std::cout) {}
  // The stream's state after the flush also shows a write that failed earlier, so one call at the
  // end answers for the whole output.
  bool Flushed() override { return static_cast<bool>(std::cout.flush()); }
};

}  // namespace

int main(int argc, char** argv) {
  phoneidx::ClaimStandardDescriptors();  // before anything is opened or printed
  // Braces, because parentheses around std::string() would declare a function instead of an
  // object.
  phoneidx::PosixEnvironment environment{std::string()};
  phoneidx::PosixFiles files(phoneidx::FileAccess::kReadOnly);
  phoneidx::PosixPaths paths;
  phoneidx::Utf8ShownText shown;
  // Built on files, which is declared before it and so is destroyed after it.
  phoneidx::PosixWriteLocks locks(files);
  StandardOut out;
  phoneidx::StreamTextSink err(std::cerr);
  phoneidx::QueryRoles roles{environment, files, paths, shown, locks, out, err, "phoneidx-query"};
  // With argc at 0 there is no program name to skip, and argc - 1 would become a huge count.
  const size_t count = argc > 0 ? static_cast<size_t>(argc - 1) : 0;
  return phoneidx::RunQuery(argv + (argc > 0 ? 1 : 0), count, nullptr, roles);
}
