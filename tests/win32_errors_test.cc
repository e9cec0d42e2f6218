// The Windows error table: plain code, so it is checked here on any host.
#include <gtest/gtest.h>

#include "host/win32/dos_errors.h"

namespace phoneidx {
namespace {

TEST(Win32Errors, MapToDosNumbers) {
  struct Case {
    uint32_t code;
    Win32Op op;
    DosError dos;
  } cases[] = {
      {2, Win32Op::kOpen, 2},      {3, Win32Op::kOpen, 3},     {4, Win32Op::kCreate, 4},
      {5, Win32Op::kCreate, 5},    {6, Win32Op::kClose, 6},    {123, Win32Op::kOpen, 3},
      {206, Win32Op::kOpen, 3},    {32, Win32Op::kOpen, 5},    {33, Win32Op::kRead, 5},
      {19, Win32Op::kWrite, 150},  {21, Win32Op::kOpen, 152},  {31, Win32Op::kRead, 162},
      {112, Win32Op::kWrite, 101}, {39, Win32Op::kWrite, 101}, {112, Win32Op::kCreate, 5},
      {87, Win32Op::kSeek, 162},   {0, Win32Op::kOpen, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromWin32(c.code, c.op), c.dos) << c.code;
}

}  // namespace
}  // namespace phoneidx
