/*
 * Turns a failed file step and its DOS error number into the fixed report line, and error numbers
 * into words. RunError has FormatRunError build the line, which gets the step's place from
 * kLocations through LocationOf and FormatLocation, then hands it to the report. DosErrorText
 * searches a separate table, kErrorNames, and needs no step.
 */
#include "failure/failure.h"

#include <stdint.h>

namespace phoneidx {
namespace {

struct Entry {
  Step step;
  Location location;
};

// One row per step, in the order of the enumeration; the checks below make a
// missing, misplaced or repeated row a compile error.
constexpr Entry kLocations[] = {
    {Step::kConfigOpen, {0x0001, 0x0001}},     {Step::kConfigSeek, {0x0001, 0x0002}},
    {Step::kConfigRead, {0x0001, 0x0003}},     {Step::kConfigClose, {0x0001, 0x0004}},
    {Step::kUsersOpen, {0x0002, 0x0001}},      {Step::kUsersRead, {0x0002, 0x0002}},
    {Step::kUsersClose, {0x0002, 0x0003}},     {Step::kUsersCount, {0x0002, 0x0004}},
    {Step::kIndexCreate, {0x0003, 0x0001}},    {Step::kIndexSignature, {0x0003, 0x0002}},
    {Step::kIndexNameKey, {0x0003, 0x0003}},   {Step::kIndexPhone2Key, {0x0003, 0x0004}},
    {Step::kIndexPhone1Key, {0x0003, 0x0005}}, {Step::kIndexClose, {0x0003, 0x0006}},
};

static_assert(sizeof kLocations / sizeof kLocations[0] == static_cast<size_t>(kStepCount),
              "one location per step");

// LocationOf indexes the table by step number, so a row out of place would report another step's
// location.
constexpr bool InStepOrder() {
  for (int k = 0; k < kStepCount; ++k)
    if (static_cast<int>(kLocations[k].step) != k) return false;
  return true;
}
static_assert(InStepOrder(), "row k is the location of step k");

// Compares each pair of rows once. Segment and offset must both match to clash, so 0001:0002 and
// 0002:0002 may coexist.
constexpr bool AllDistinct() {
  for (int a = 0; a < kStepCount; ++a)
    for (int b = a + 1; b < kStepCount; ++b)
      if (kLocations[a].location.segment == kLocations[b].location.segment &&
          kLocations[a].location.offset == kLocations[b].location.offset)
        return false;
  return true;
}
static_assert(AllDistinct(), "no two steps share a location");

void Hex4(uint16_t value, char* out) {
  const char kDigits[] = "0123456789ABCDEF";
  // Fills from the right, low digit first, so leading zeros come out by themselves: 3 gives 0003.
  for (int k = 3; k >= 0; --k) {
    out[k] = kDigits[value & 0xF];
    value = static_cast<uint16_t>(value >> 4);
  }
}

// Copies without the NUL and returns the next free index, where the caller puts the following
// piece.
size_t Append(char* out, size_t at, const char* text) {
  while (*text) out[at++] = *text++;
  return at;
}

}  // namespace

Location LocationOf(Step step) {
  const int k = static_cast<int>(step);
  // A value outside the table, kCount included, gives FFFF:FFFF instead of reading past the rows.
  if (k < 0 || k >= kStepCount) return Location{0xFFFF, 0xFFFF};
  return kLocations[k].location;
}

void FormatLocation(Step step, char out[9]) {
  const Location location = LocationOf(step);
  Hex4(location.segment, out);
  out[4] = ':';
  Hex4(location.offset, out + 5);
}

size_t FormatRunError(const Failure& failure, char* out) {
  size_t n = Append(out, 0, "Runtime error ");
  int number = failure.error;
  // Negative numbers become 999 too. The clamp keeps the line at 31 bytes: 14 + 3 + 4 + 9 + 1.
  if (number < 0 || number > 999) number = 999;  // never more than three digits
  out[n++] = static_cast<char>('0' + number / 100);
  out[n++] = static_cast<char>('0' + number / 10 % 10);
  out[n++] = static_cast<char>('0' + number % 10);
  n = Append(out, n, " at ");
  FormatLocation(failure.step, out + n);
  n += 9;
  out[n++] = '.';
  return n;
}

int RunError(FailureReport& report, const Failure& failure) {
  char line[40];
  size_t length = FormatRunError(failure, line);
  report.ReportLine(line, length);
  return failure.error;
}

const ErrorName kErrorNames[] = {
    {kFileNotFound, "file not found"},
    {kPathNotFound, "path not found"},
    {kTooManyOpenFiles, "too many open files"},
    {kAccessDenied, "access denied"},
    {kInvalidHandle, "invalid handle"},
    {kInvalidData, "invalid data"},
    {kShortRead, "the file ends early"},
    {kShortWrite, "disk write error"},
    {kWriteProtected, "write-protected"},
    {kDriveNotReady, "drive not ready"},
    {kGeneralFailure, "general failure"},
};
const int kErrorNameCount = static_cast<int>(sizeof kErrorNames / sizeof kErrorNames[0]);

// The first row with the number wins; a number without a row gets the same words as
// kGeneralFailure.
const char* DosErrorText(DosError error) {
  for (int k = 0; k < kErrorNameCount; ++k)
    if (kErrorNames[k].error == error) return kErrorNames[k].text;
  return "general failure";
}

}  // namespace phoneidx
