// The Windows error table: plain code, so it is checked here on any host.
#include <gtest/gtest.h>

#include "hosts/win32/win32_error_table.h"

namespace phoneidx {
namespace {

// Entry by entry, the codes as Microsoft's "System Error Codes (0-499)"
// numbers them, with the DOS number of the step they fail.
TEST(Win32Errors, MapToDosNumbers) {
  // The position in this array is the column number in each row's dos array, so the two orders
  // must stay the same. Swapping two entries here alone would check the disk-full rows against the
  // wrong operation.
  const FileOp kAll[] = {FileOp::kOpen, FileOp::kCreate, FileOp::kSeek, FileOp::kRead, FileOp::kWrite, FileOp::kClose};
  // The expected number depends on the operation in two rows only, 39 and 112: a full disk is 101
  // when writing or closing, but 5 in the other four columns. A row given fewer than six numbers
  // still compiles, and the rest become 0, the number expected for success.
  struct Row {
    uint32_t code;
    // Used only in the failure message and never compared, so a wrong name here fails nothing.
    const char* name;
    // kOpen, kCreate, kSeek, kRead, kWrite, kClose
    DosError dos[6];
  } rows[] = {
      {0, "ERROR_SUCCESS", {0, 0, 0, 0, 0, 0}},
      {2, "ERROR_FILE_NOT_FOUND", {2, 2, 2, 2, 2, 2}},
      {3, "ERROR_PATH_NOT_FOUND", {3, 3, 3, 3, 3, 3}},
      {4, "ERROR_TOO_MANY_OPEN_FILES", {4, 4, 4, 4, 4, 4}},
      {5, "ERROR_ACCESS_DENIED", {5, 5, 5, 5, 5, 5}},
      {6, "ERROR_INVALID_HANDLE", {6, 6, 6, 6, 6, 6}},
      {15, "ERROR_INVALID_DRIVE", {3, 3, 3, 3, 3, 3}},
      {19, "ERROR_WRITE_PROTECT", {150, 150, 150, 150, 150, 150}},
      {20, "ERROR_BAD_UNIT", {151, 151, 151, 151, 151, 151}},
      {21, "ERROR_NOT_READY", {152, 152, 152, 152, 152, 152}},
      {23, "ERROR_CRC", {154, 154, 154, 154, 154, 154}},
      {25, "ERROR_SEEK", {156, 156, 156, 156, 156, 156}},
      {27, "ERROR_SECTOR_NOT_FOUND", {158, 158, 158, 158, 158, 158}},
      {29, "ERROR_WRITE_FAULT", {160, 160, 160, 160, 160, 160}},
      {30, "ERROR_READ_FAULT", {161, 161, 161, 161, 161, 161}},
      {31, "ERROR_GEN_FAILURE", {162, 162, 162, 162, 162, 162}},
      {32, "ERROR_SHARING_VIOLATION", {5, 5, 5, 5, 5, 5}},
      {33, "ERROR_LOCK_VIOLATION", {5, 5, 5, 5, 5, 5}},
      {39, "ERROR_HANDLE_DISK_FULL", {5, 5, 5, 5, 101, 101}},
      {53, "ERROR_BAD_NETPATH", {3, 3, 3, 3, 3, 3}},
      {67, "ERROR_BAD_NET_NAME", {3, 3, 3, 3, 3, 3}},
      {80, "ERROR_FILE_EXISTS", {5, 5, 5, 5, 5, 5}},
      {82, "ERROR_CANNOT_MAKE", {5, 5, 5, 5, 5, 5}},
      {87, "ERROR_INVALID_PARAMETER", {162, 162, 162, 162, 162, 162}},
      {112, "ERROR_DISK_FULL", {5, 5, 5, 5, 101, 101}},
      {123, "ERROR_INVALID_NAME", {3, 3, 3, 3, 3, 3}},
      {161, "ERROR_BAD_PATHNAME", {3, 3, 3, 3, 3, 3}},
      {206, "ERROR_FILENAME_EXCED_RANGE", {3, 3, 3, 3, 3, 3}},
      {1224, "ERROR_USER_MAPPED_FILE", {162, 162, 162, 162, 162, 162}},
  };
  // EXPECT_EQ lets the loops go on after a mismatch, so one run reports every wrong pair. For code
  // 112, op 4 passes kWrite and expects 101, while op 0 passes kOpen and expects 5.
  for (const Row& row : rows)
    for (int op = 0; op < 6; ++op) EXPECT_EQ(DosErrorFromWin32(row.code, kAll[op]), row.dos[op]) << row.name << ", op " << op;
}

}  // namespace
}  // namespace phoneidx
