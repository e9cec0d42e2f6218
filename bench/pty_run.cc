// Runs a command with a pseudo-terminal as its controlling terminal (stdin,
// stdout and stderr are /dev/null) and reads the terminal like a terminal
// emulator would: as fast as it can, or at a given line speed to play a slow
// remote terminal. With --no-tty the command gets no terminal at all.
// Prints "terminal_bytes seconds max_rss_kib exit_status cpu_seconds": wall
// time, and the processor time the command itself used (user and system),
// which a busy machine's other work does not lengthen.
//   bench_pty_run [--no-tty | --baud N] COMMAND [ARGS...]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static double Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  int first = 1;
  long baud = 0;
  bool tty = true;
  if (argc > 2 && std::strcmp(argv[1], "--baud") == 0) {
    baud = std::atol(argv[2]);
    first = 3;
  } else if (argc > 1 && std::strcmp(argv[1], "--no-tty") == 0) {
    tty = false;
    first = 2;
  }
  if (first >= argc) return 2;
  int master = -1, slave = -1;
  struct winsize ws = {};
  ws.ws_row = 24;
  ws.ws_col = 80;
  if (tty && openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return 1;
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (tty) ioctl(slave, TIOCSCTTY, 0);
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    close(null_fd);
    if (tty) {
      close(master);
      close(slave);
    }
    execvp(argv[first], argv + first);
    _exit(127);
  }
  long long bytes = 0;
  int status = 0;
  struct rusage usage;
  if (tty) {
    // The slave stays open here, so the master never reads as closed; the
    // child's exit ends the loop instead.
    const size_t chunk = baud ? static_cast<size_t>(baud / 10 / 100 + 1) : 65536;  // per 10 ms
    static char buffer[65536];
    // A pidfd wakes the loop the moment the child ends; without one, poll
    // again every 20 ms.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool exited = false;
    while (!exited) {
      struct pollfd p[2] = {{master, POLLIN, 0}, {pidfd, POLLIN, 0}};
      poll(p, pidfd >= 0 ? 2 : 1, 20);
      if (p[0].revents & POLLIN) {
        ssize_t n = read(master, buffer, chunk);
        if (n > 0) bytes += n;
        if (baud) usleep(10000);
      }
      exited = wait4(pid, &status, WNOHANG, &usage) == pid;
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) bytes += n;
  } else {
    wait4(pid, &status, 0, &usage);
  }
  double seconds = Now() - start;
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  std::printf("%lld %.6f %ld %d %.6f\n", bytes, seconds, usage.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), cpu);
  return 0;
}
