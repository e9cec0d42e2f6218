// phoneidx-query on a POSIX host: names shown in UTF-8.
#include <iostream>
#include <string>
#include <vector>

#include "hosts/posix/posix_environment.h"
#include "hosts/posix/posix_files.h"
#include "hosts/posix/posix_paths.h"
#include "hosts/posix/standard_descriptors.h"
#include "query/query_cli.h"

int main(int argc, char** argv) {
  phoneidx::ClaimStandardDescriptors();  // before anything is opened or printed
  phoneidx::PosixEnvironment environment{std::string()};
  phoneidx::PosixFiles files(phoneidx::FileAccess::kReadOnly);
  phoneidx::PosixPaths paths;
  phoneidx::QueryHost host{environment, files, paths, std::cout, std::cerr, nullptr, {}};
  return phoneidx::RunQuery(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), host);
}
