// What the walks over a host's file calls share (file_calls_test.cc on
// POSIX, win32/file_calls_walk.cc under Wine): the k-th call made to fail or
// to transfer less, the trace of the calls, the roles a run needs besides
// the files, and what a failed step leaves of PHONE.IDX.
#ifndef PHONEIDX_TESTS_CALL_WALK_H
#define PHONEIDX_TESTS_CALL_WALK_H

#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "failure/failure.h"
#include "roles/environment.h"
#include "roles/failure_report.h"

namespace call_walk {

// The file a call works on.
enum class Which { kConfig, kUserFile, kIndex, kOther };

inline Which Named(const char* path) {
  const size_t n = strlen(path);
  auto ends = [&](const char* s) {
    const size_t m = strlen(s);
    if (n < m) return false;
    for (size_t k = 0; k < m; ++k)
      if ((path[n - m + k] & ~0x20) != (s[k] & ~0x20)) return false;
    return true;
  };
  if (ends("CONFIG.PRO")) return Which::kConfig;
  if (ends("USERS.BBS")) return Which::kUserFile;
  if (ends("PHONE.IDX")) return Which::kIndex;
  return Which::kOther;
}

// What the k-th call is made to do.
enum class Mode {
  kError,          // fail with `error`
  kNothing,        // read or write nothing: end of file, a full disk
  kPart,           // move half of what was asked, the rest comes with the next call
  kPartThenError,  // move half, and the next call fails with `error`
};

struct Injection {
  int k = 0;  // 0: none
  Mode mode = Mode::kError;
  unsigned long error = 0;
};

// Counts and traces the calls of one run; `Call` is the host's list of them.
template <typename Call>
class Injector {
 public:
  struct Traced {
    Call call;
    Which which;
  };

  explicit Injector(Injection injection = Injection()) : injection_(injection) {}

  // True when this call is to fail now (with `error()`); `size`, for a
  // transfer, is cut to what a short one moves.
  bool Inject(Call call, Which which, size_t* size = nullptr) {
    trace_.push_back(Traced{call, which});
    const int k = ++calls_;
    if (fail_next_) {
      fail_next_ = false;
      return true;
    }
    if (k != injection_.k) return false;
    switch (injection_.mode) {
      case Mode::kError:
        return true;
      case Mode::kNothing:
        if (size) *size = 0;
        return false;
      case Mode::kPart:
      case Mode::kPartThenError:
        if (size) *size /= 2;
        fail_next_ = injection_.mode == Mode::kPartThenError;
        return false;
    }
    return false;
  }
  unsigned long error() const { return injection_.error; }
  const std::vector<Traced>& trace() const { return trace_; }

 private:
  Injection injection_;
  int calls_ = 0;
  bool fail_next_ = false;
  std::vector<Traced> trace_;
};

class Report : public phoneidx::FailureReport {
 public:
  void ReportLine(const char* text, size_t length) override { lines.emplace_back(text, length); }
  std::vector<std::string> lines;
};

// PROBOARD names the home; nothing else is set.
class Home : public phoneidx::Environment {
 public:
  explicit Home(std::string home) : home_(std::move(home)) {}
  size_t Variable(const char* name, char* out, size_t capacity) override {
    if (strcmp(name, "PROBOARD") != 0) return 0;
    memcpy(out, home_.data(), capacity < home_.size() ? capacity : home_.size());
    return home_.size();
  }
  size_t CommandTail(char*, size_t) override { return 0; }

 private:
  std::string home_;
};

// The line the table of locations gives for a step's failure.
inline std::string LineFor(int number, phoneidx::Step step) {
  char line[40];
  return std::string(line, phoneidx::FormatRunError(phoneidx::Failure{number, step}, line));
}

inline bool IsPrefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// Steps that fail before PHONE.IDX is emptied: the earlier one is kept.
inline bool KeepsEarlierIndex(phoneidx::Step step) {
  using phoneidx::Step;
  return step == Step::kConfigOpen || step == Step::kConfigSeek || step == Step::kConfigRead ||
         step == Step::kConfigClose || step == Step::kUsersOpen || step == Step::kIndexCreate;
}

}  // namespace call_walk

#endif
