// The "Runtime error" line on standard output, once the screen is current.
#ifndef PHONEIDX_HOSTS_COMMON_STDOUT_REPORT_H
#define PHONEIDX_HOSTS_COMMON_STDOUT_REPORT_H

#include <stddef.h>

#include <functional>
#include <string>
#include <utility>

#include "roles/failure_report.h"
#include "roles/screen.h"

namespace phoneidx {

class StdoutReport : public FailureReport {
 public:
  using Sink = std::function<void(const char* bytes, size_t length)>;
  // `line_end`: the host's own ("\n", or "\r\n" on Windows); `after`, when
  // given, runs once the line is out (a hint on standard error).
  StdoutReport(Screen& screen, Sink sink, const char* line_end, std::function<void()> after = nullptr)
      : screen_(screen), sink_(std::move(sink)), line_end_(line_end), after_(std::move(after)) {}

  void ReportLine(const char* text, size_t length) override {
    screen_.Refresh();
    std::string line(text, length);
    line += line_end_;
    sink_(line.data(), line.size());
    if (after_) after_();
  }

 private:
  Screen& screen_;
  Sink sink_;
  const char* line_end_;
  std::function<void()> after_;
};

}  // namespace phoneidx

#endif
