// Makes a BBS home folder for the benchmark: CONFIG.PRO pointing at the
// folder itself (or at DIR, as another host names the folder) and a USERS.BBS
// of COUNT records.
//   make_bench_bbs [--wild] [--dir DIR] COUNT FOLDER
// Everyday records have varied names and phones of everyday length. Wild ones
// have every field at full length (the length byte 255) and bytes drawn from
// all 256 values, half of them from 0x80 up, with digits and letters among
// them in no order a branch could learn.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "../tools/bbs_fixture.h"

int main(int argc, char** argv) {
  bool wild = false;
  std::string dir;
  int at = 1;
  for (; at < argc && argv[at][0] == '-'; ++at) {
    if (std::strcmp(argv[at], "--wild") == 0) {
      wild = true;
    } else if (std::strcmp(argv[at], "--dir") == 0 && at + 1 < argc) {
      dir = argv[++at];
    } else {
      break;
    }
  }
  if (argc - at != 2) {
    std::fprintf(stderr, "usage: make_bench_bbs [--wild] [--dir DIR] COUNT FOLDER\n");
    return 2;
  }
  const long count = std::atol(argv[at]);
  const std::string folder = argv[at + 1];
  bbs_fixture::WriteFile(folder + "/CONFIG.PRO", bbs_fixture::ConfigPro(dir.empty() ? folder + "/" : dir));
  std::ofstream users(folder + "/USERS.BBS", std::ios::binary | std::ios::trunc);
  // 64 bits on every host, so that a 32-bit build makes the same records.
  uint64_t seed = 12345;
  auto next = [&seed] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull; };
  for (long k = 0; k < count; ++k) {
    bbs_fixture::Bytes record;
    if (wild) {
      record.assign(bbs_fixture::kRecordSize, 0);
      for (uint8_t& b : record) b = static_cast<uint8_t>(next() >> 56);
      record[bbs_fixture::kNameOffset] = 255;
      record[bbs_fixture::kPhone1Offset] = 255;
      record[bbs_fixture::kPhone2Offset] = 255;
    } else {
      char name[40], phone1[20], phone2[20];
      std::snprintf(name, sizeof name, "User %ld %c%c", k + 1, 'a' + static_cast<int>(next() >> 59),
                    'A' + static_cast<int>(next() >> 59));
      std::snprintf(phone1, sizeof phone1, "(%03u) %03u-%04u", static_cast<unsigned>(next() >> 54),
                    static_cast<unsigned>(next() >> 54), static_cast<unsigned>((next() >> 50) % 10000));
      std::snprintf(phone2, sizeof phone2, "%s", (k % 3) ? "" : "+1 555 0100");
      record = bbs_fixture::UserRecord(name, phone1, phone2);
    }
    users.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  }
  if (!users) {
    std::fprintf(stderr, "make_bench_bbs: cannot write %s/USERS.BBS\n", folder.c_str());
    return 1;
  }
  return 0;
}
