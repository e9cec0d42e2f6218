// Failed file steps: which step, which DOS error number, and the one line
// ("Runtime error NNN at SSSS:OOOO.") that reports it.
#ifndef PHONEIDX_FAILURE_FAILURE_H
#define PHONEIDX_FAILURE_FAILURE_H

#include <stddef.h>
#include <stdint.h>

#include "roles/dos_error.h"
#include "roles/failure_report.h"

namespace phoneidx {

// Every checked file step of a run. Each has its own location in the
// RunError line (the table is in failure.cc and in the README).
enum class Step {
  kConfigOpen,
  kConfigSeek,
  kConfigRead,
  kConfigClose,
  kUsersOpen,
  kUsersRead,
  kUsersClose,
  kUsersCount,
  kIndexCreate,
  kIndexSignature,
  kIndexNameKey,
  kIndexPhone2Key,
  kIndexPhone1Key,
  kIndexClose,
  kCount,  // not a step: how many there are
};

const int kStepCount = static_cast<int>(Step::kCount);

// Where a step is reported: segment the file (1 CONFIG.PRO, 2 USERS.BBS,
// 3 PHONE.IDX), offset the step on it.
struct Location {
  uint16_t segment;
  uint16_t offset;
};

Location LocationOf(Step step);

struct Failure {
  DosError error;  // 0: no failure
  Step step;
};

inline Failure Ok() { return Failure{0, Step::kConfigOpen}; }
inline Failure Fail(DosError error, Step step) { return Failure{error, step}; }

// "SSSS:OOOO" for a step: nine characters, no terminator.
void FormatLocation(Step step, char out[9]);

// "Runtime error NNN at SSSS:OOOO." into `out` (at least 31 bytes); returns
// the length, without line end or terminator.
size_t FormatRunError(const Failure& failure, char* out);

// The error numbers a run reports, with the words the query tools use for
// them: the one table that the manual's tables of error numbers are checked
// against. Hosts may pass on other numbers of DOS's (a DOS critical error,
// a Windows device error); those are "general failure" to the query tools.
struct ErrorName {
  DosError error;
  const char* text;
};
extern const ErrorName kErrorNames[];
extern const int kErrorNameCount;

// "file not found", "access denied", ... for a DOS error number.
const char* DosErrorText(DosError error);

// Writes the line to standard output and returns the exit status, which is
// the error number.
int RunError(FailureReport& report, const Failure& failure);

}  // namespace phoneidx

#endif
