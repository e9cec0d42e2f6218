// Makes a BBS home folder for the benchmark: CONFIG.PRO pointing at the
// folder itself and a USERS.BBS of COUNT records with varied names and phones.
//   make_bench_bbs COUNT FOLDER
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../tools/bbs_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_bench_bbs COUNT FOLDER\n");
    return 2;
  }
  const long count = std::atol(argv[1]);
  const std::string folder = argv[2];
  bbs_fixture::WriteFile(folder + "/CONFIG.PRO", bbs_fixture::ConfigPro(folder + "/"));
  std::ofstream users(folder + "/USERS.BBS", std::ios::binary | std::ios::trunc);
  unsigned long seed = 12345;
  auto next = [&seed] { return seed = seed * 6364136223846793005ul + 1442695040888963407ul; };
  for (long k = 0; k < count; ++k) {
    char name[40], phone1[20], phone2[20];
    std::snprintf(name, sizeof name, "User %ld %c%c", k + 1, 'a' + static_cast<int>(next() >> 59),
                  'A' + static_cast<int>(next() >> 59));
    std::snprintf(phone1, sizeof phone1, "(%03lu) %03lu-%04lu", next() >> 54, next() >> 54, (next() >> 50) % 10000);
    std::snprintf(phone2, sizeof phone2, "%s", (k % 3) ? "" : "+1 555 0100");
    bbs_fixture::Bytes record = bbs_fixture::UserRecord(name, phone1, phone2);
    users.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  }
  if (!users) {
    std::fprintf(stderr, "make_bench_bbs: cannot write %s/USERS.BBS\n", folder.c_str());
    return 1;
  }
  return 0;
}
