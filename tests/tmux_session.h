// A command run inside a detached tmux session, which gives it a real
// terminal (and Wine a real console); the screen is read with capture-pane.
#ifndef PHONEIDX_TESTS_TMUX_SESSION_H
#define PHONEIDX_TESTS_TMUX_SESSION_H

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "run_program.h"

namespace test_tmux {

using test_run::Quote;

class Session {
 public:
  // `command` is a shell command; its exit status is shown as EXIT=n.
  explicit Session(const std::string& command, int columns = 80)
      : socket_("phoneidx-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
    Tmux("new-session -d -x " + std::to_string(columns) + " -y 24 " + Quote(command + "; echo EXIT=$?; sleep 600"));
  }
  ~Session() { Tmux("kill-server"); }

  void Keys(const std::string& tmux_keys) { Tmux("send-keys " + tmux_keys); }
  void Literal(const std::string& text) { Tmux("send-keys -l " + Quote(text)); }

  std::string Screen() const {
    std::string out;
    FILE* p = popen(("tmux -L " + socket_ + " capture-pane -p 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
  }
  std::string Row(int row) const {  // counted from 1
    std::string screen = Screen();
    size_t at = 0;
    for (int r = 1; r < row && at != std::string::npos; ++r) {
      at = screen.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return "";
    return screen.substr(at, screen.find('\n', at) - at);
  }
  bool WaitForText(const std::string& text, int ms = 60000) const {
    for (int waited = 0; waited < ms; waited += 50) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  template <typename Done>
  bool WaitFor(Done done, int ms = 30000) const {
    for (int waited = 0; waited < ms; waited += 50) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The command's exit status, or -1 if it did not end in time.
  int WaitExit(int ms = 60000) const {
    if (!WaitForText("EXIT=", ms)) return -1;
    std::string screen = Screen();
    return std::atoi(screen.c_str() + screen.find("EXIT=") + 5);
  }

 private:
  void Tmux(const std::string& args) const {
    (void)!std::system(("tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
  }
  static inline int count_ = 0;
  std::string socket_;
};

}  // namespace test_tmux

#endif
