// The Windows error table: plain code, so it is checked here on any host.
#include <gtest/gtest.h>

#include "hosts/win32/win32_error_table.h"

namespace phoneidx {
namespace {

TEST(Win32Errors, MapToDosNumbers) {
  struct Case {
    uint32_t code;
    FileOp op;
    DosError dos;
  } cases[] = {
      {2, FileOp::kOpen, 2},      {3, FileOp::kOpen, 3},     {4, FileOp::kCreate, 4},
      {5, FileOp::kCreate, 5},    {6, FileOp::kClose, 6},    {123, FileOp::kOpen, 3},
      {206, FileOp::kOpen, 3},    {32, FileOp::kOpen, 5},    {33, FileOp::kRead, 5},
      {19, FileOp::kWrite, 150},  {21, FileOp::kOpen, 152},  {31, FileOp::kRead, 162},
      {112, FileOp::kWrite, 101}, {39, FileOp::kWrite, 101}, {112, FileOp::kCreate, 5},
      {87, FileOp::kSeek, 162},   {0, FileOp::kOpen, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromWin32(c.code, c.op), c.dos) << c.code;
}

}  // namespace
}  // namespace phoneidx
