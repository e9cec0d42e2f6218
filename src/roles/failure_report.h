// Where the one "Runtime error" line goes: standard output. The usage and
// the version, when asked for, go the same way.
#ifndef PHONEIDX_ROLES_FAILURE_REPORT_H
#define PHONEIDX_ROLES_FAILURE_REPORT_H

#include <stddef.h>

namespace phoneidx {

class FailureReport {
 public:
  // One line, ended with the host's own line end; the screen is made current
  // first, so that the line follows what it shows.
  virtual void ReportLine(const char* text, size_t length) = 0;

 protected:
  ~FailureReport() {}
};

}  // namespace phoneidx

#endif
