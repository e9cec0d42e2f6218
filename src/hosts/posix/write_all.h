#ifndef PHONEIDX_HOSTS_POSIX_WRITE_ALL_H
#define PHONEIDX_HOSTS_POSIX_WRITE_ALL_H

#include <errno.h>
#include <stddef.h>
#include <unistd.h>

namespace phoneidx {

// Writes everything it can; console and report writes report no failure, so
// a closed or broken output just ends the attempt.
inline void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace phoneidx

#endif
