// Runs a built program as a child process, in a session of its own (so it has
// no controlling terminal), with exactly the environment given, and collects
// its exit status, standard output and standard error.
#ifndef PHONEIDX_TESTS_RUN_PROGRAM_H
#define PHONEIDX_TESTS_RUN_PROGRAM_H

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_run {

struct Options {
  std::vector<std::string> args;               // argv[1..]
  std::map<std::string, std::string> env;      // the whole environment
  std::string cwd;                             // empty: the test's own
  std::string stdin_text;                      // fed through a pipe
  bool as_nobody = false;                      // drop root to uid/gid 65534
  int seconds = 30;                            // killed after this long
  long open_files = -1;                        // RLIMIT_NOFILE when >= 0
  long file_size = -1;                         // RLIMIT_FSIZE in bytes when >= 0 (`ulimit -f`)
  long data_size = -1;                         // RLIMIT_DATA in bytes when >= 0 (`ulimit -d`)
  std::vector<int> closed;                     // of 0, 1, 2: left closed, as a daemon may
  // Called in the parent once the child runs, before its output is read
  // (the child's own output is small, so it cannot fill the pipes).
  std::function<void(pid_t)> while_running;
};

struct Result {
  int status = -1;   // exit status, or 128 + signal
  bool timed_out = false;
  std::string out;
  std::string err;
};

// In a child before exec: every signal at its default and none blocked, as
// a shell starts a command, whatever the test runner was handed (a runner
// started in the background or by nohup has SIGINT and SIGQUIT ignored, and
// the program would rightly keep them so). Tests that want a signal ignored
// say so themselves.
inline void DefaultSignals() {
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

inline Result Run(const std::string& program, const Options& options) {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    setsid();
    DefaultSignals();
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // Only 0, 1 and 2 go to the program, whatever the test runner holds open.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (int fd : options.closed) close(fd);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    const struct {
      long value;
      int resource;
    } limits[] = {{options.open_files, RLIMIT_NOFILE}, {options.file_size, RLIMIT_FSIZE}, {options.data_size, RLIMIT_DATA}};
    for (const auto& l : limits) {
      if (l.value < 0) continue;
      struct rlimit limit = {static_cast<rlim_t>(l.value), static_cast<rlim_t>(l.value)};
      if (setrlimit(l.resource, &limit) != 0) _exit(126);
    }
    if (options.as_nobody && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
        _exit(126);
    }
    std::vector<std::string> env_strings;
    for (const auto& kv : options.env) env_strings.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp, argv;
    for (auto& s : env_strings) envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::string prog = program;
    argv.push_back(&prog[0]);
    std::vector<std::string> args = options.args;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(in_pipe[0]);
  signal(SIGPIPE, SIG_IGN);
  if (!options.stdin_text.empty())
    (void)!write(in_pipe[1], options.stdin_text.data(), options.stdin_text.size());
  close(in_pipe[1]);
  if (options.while_running) options.while_running(pid);

  Result result;
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec > options.seconds) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    if (poll(fds, 2, 200) < 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `s` as one word of a shell command.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Waits up to a minute until the file at `path` holds at least `bytes`: a
// run is then known to be writing it.
inline bool WaitForSize(const std::string& path, off_t bytes) {
  for (int k = 0; k < 60000; ++k) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_size >= bytes) return true;
    usleep(1000);
  }
  return false;
}

// True while process `pid` is stopped (job control, SIGSTOP).
inline bool IsStopped(pid_t pid) {
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  const std::string all((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  const size_t paren = all.rfind(')');
  return paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] == 'T';
}

// A folder under /tmp that everyone may enter, so that a run as an
// unprivileged user reaches the fixture.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/phoneidx-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    chmod(path_.c_str(), 0777);
  }
  ~TempDir() { std::system(("chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'").c_str()); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
  void Dir(const std::string& rel) const {
    mkdir((path_ + "/" + rel).c_str(), 0777);
    chmod((path_ + "/" + rel).c_str(), 0777);
  }

 private:
  std::string path_;
};

}  // namespace test_run

#endif
