#include "hosts/posix/standard_descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace phoneidx {

void ClaimStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one, since those below it are taken.
    int null = ::open("/dev/null", O_RDWR);
    // Without a null device, a directory holds the number: writes to it fail.
    if (null < 0) null = ::open("/", O_RDONLY | O_DIRECTORY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace phoneidx
