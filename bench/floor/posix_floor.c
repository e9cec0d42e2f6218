/* The POSIX floor: exactly the system calls an index run needs and nothing
   else. CONFIG.PRO opened, positioned, read and closed; USERS.BBS opened and
   sized once; PHONE.IDX created with its signature; then per record one
   1016-byte read and three 4-byte writes (the first 12 bytes of the record:
   no key is computed, no counter drawn); both files closed.
     posix_floor HOME   (a host folder holding CONFIG.PRO) */
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int join(char* out, size_t room, const char* a, const char* b) {
  size_t la = strlen(a), lb = strlen(b);
  if (la + lb + 1 > room) return -1;
  memcpy(out, a, la);
  memcpy(out + la, b, lb + 1);
  return 0;
}

int main(int argc, char** argv) {
  char path[4096], dir[62] = {0};
  static const unsigned char signature[4] = {0x30, 0x00, 0x00, 0xFA};
  unsigned char record[1016];
  struct stat st;
  int config, users, index;
  long count, k;
  if (argc != 2) return 2;
  if (join(path, sizeof path, argv[1], "/CONFIG.PRO") != 0) return 1;
  config = open(path, O_RDWR);
  if (config < 0 || lseek(config, 239, SEEK_SET) != 239 || read(config, dir, 61) != 61 || close(config) != 0)
    return 1;
  if (join(path, sizeof path, dir, "USERS.BBS") != 0) return 1;
  users = open(path, O_RDWR);
  if (users < 0 || fstat(users, &st) != 0) return 1;
  if (join(path, sizeof path, argv[1], "/PHONE.IDX") != 0) return 1;
  index = open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (index < 0 || write(index, signature, 4) != 4) return 1;
  count = (long)(st.st_size / 1016);
  for (k = 0; k < count; ++k) {
    if (read(users, record, sizeof record) != 1016) return 1;
    if (write(index, record, 4) != 4 || write(index, record + 4, 4) != 4 || write(index, record + 8, 4) != 4)
      return 1;
  }
  return close(users) == 0 && close(index) == 0 ? 0 : 1;
}
