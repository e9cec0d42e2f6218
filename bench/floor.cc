// The floor: exactly the file steps an index run must make, and nothing
// else: CONFIG.PRO opened, positioned, read and closed; USERS.BBS opened and
// PHONE.IDX created with its signature; then per record one record-count
// check, one 1016-byte read and three 4-byte writes; both files closed.
//   bench_floor HOME   (a host folder holding CONFIG.PRO)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string home = std::string(argv[1]) + "/";
  int config = open((home + "CONFIG.PRO").c_str(), O_RDWR);
  char dir[62] = {};
  if (config < 0 || lseek(config, 239, SEEK_SET) != 239 || read(config, dir, 61) != 61 || close(config) != 0)
    return 1;
  int users = open((std::string(dir) + "USERS.BBS").c_str(), O_RDWR);
  int index = open((home + "PHONE.IDX").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  const unsigned char signature[4] = {0x30, 0x00, 0x00, 0xFA};
  if (users < 0 || index < 0 || write(index, signature, 4) != 4) return 1;
  struct stat st;
  if (fstat(users, &st) != 0) return 1;
  const long count = st.st_size / 1016;
  unsigned char record[1016];
  for (long k = 0; k < count; ++k) {
    if (fstat(users, &st) != 0 || read(users, record, sizeof record) != 1016) return 1;
    for (int key = 0; key < 3; ++key)
      if (write(index, record + 4 * key, 4) != 4) return 1;
  }
  return close(users) == 0 && close(index) == 0 ? 0 : 1;
}
