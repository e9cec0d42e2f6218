// The POSIX side of the host layer: DOS directory strings on a real file
// system, and the errno table.
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "hosts/posix/errno_table.h"
#include "hosts/posix/dos_path.h"

namespace phoneidx {
namespace {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/phoneidx-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  void Dir(const std::string& rel) const { mkdir((path_ + "/" + rel).c_str(), 0755); }
  void File(const std::string& rel) const { std::ofstream(path_ + "/" + rel) << "x"; }

 private:
  std::string path_;
};

TEST(DosPath, MapsDrivesSeparatorsAndCase) {
  TempDir t;
  t.Dir("BBS");
  t.Dir("BBS/MsgBase");
  t.File("BBS/MsgBase/users.bbs");
  t.File("BBS/CONFIG.PRO");
  t.Dir("other");
  t.File("other/Phone.Idx");
  t.File("other/PHONE.IDX");
  const std::string d = t.path();
  std::map<std::string, std::string> env = {{"PHONEIDX_DRIVE_C", d}, {"PHONEIDX_DRIVE_E", d + "/"}};
  EnvLookup lookup = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  struct Case {
    std::string dos;
    DosError error;
    std::string path;
  } cases[] = {
      {"C:\\BBS\\CONFIG.PRO", 0, d + "/BBS/CONFIG.PRO"},
      {"c:\\bbs\\config.pro", 0, d + "/BBS/CONFIG.PRO"},  // found whatever its case
      {"C:BBS\\MSGBASE\\USERS.BBS", 0, d + "/BBS/MsgBase/users.bbs"},
      {"C:/BBS//MSGBASE/\\USERS.BBS", 0, d + "/BBS/MsgBase/users.bbs"},
      {"E:\\other\\PHONE.IDX", 0, d + "/other/PHONE.IDX"},  // an exact match comes first
      {"E:\\OTHER\\phone.idx", 0, d + "/other/PHONE.IDX"},  // else the first in byte order
      {"C:\\BBS\\NEW.TXT", 0, d + "/BBS/NEW.TXT"},          // a new name stays as spelled
      {"C:\\NOWHERE\\X", 0, d + "/NOWHERE/X"},
      {"D:\\BBS\\CONFIG.PRO", 3, ""},  // no variable for D:
      {d + "\\BBS\\CONFIG.PRO", 0, d + "/BBS/CONFIG.PRO"},  // a host path as it stands
      {"\\CONFIG.PRO", 0, "/CONFIG.PRO"},
      {"USERS.BBS", 0, "USERS.BBS"},
      {"C:\\BBS\\..\\BBS\\CONFIG.PRO", 0, d + "/BBS/../BBS/CONFIG.PRO"},
  };
  for (const Case& c : cases) {
    HostPath p = MapDosPath(c.dos, lookup);
    EXPECT_EQ(p.error, c.error) << c.dos;
    if (c.error == 0) {
      EXPECT_EQ(p.path, c.path) << c.dos;
    }
  }
  env["PHONEIDX_DRIVE_C"] = "";
  EXPECT_EQ(MapDosPath("C:\\BBS\\CONFIG.PRO", lookup).error, 3) << "an empty mapping is no mapping";
  EXPECT_EQ(DriveVariable('q'), "PHONEIDX_DRIVE_Q");
}

TEST(DosErrors, Table) {
  struct Case {
    int error;
    FileOp op;
    bool dir_exists;
    DosError dos;
  } cases[] = {
      {ENOENT, FileOp::kOpen, true, 2},    {ENOENT, FileOp::kOpen, false, 3},
      {ENOENT, FileOp::kCreate, true, 3},  {ENOTDIR, FileOp::kOpen, true, 3},
      {ENAMETOOLONG, FileOp::kOpen, true, 3}, {ELOOP, FileOp::kCreate, true, 3},
      {EMFILE, FileOp::kOpen, true, 4},    {ENFILE, FileOp::kCreate, true, 4},
      {EACCES, FileOp::kOpen, true, 5},    {EPERM, FileOp::kCreate, true, 5},
      {EISDIR, FileOp::kOpen, true, 5},    {ETXTBSY, FileOp::kCreate, true, 5},
      {EROFS, FileOp::kOpen, true, 5},     {EROFS, FileOp::kCreate, true, 150},
      {EROFS, FileOp::kWrite, true, 150},  {ENOSPC, FileOp::kWrite, true, 101},
      {EDQUOT, FileOp::kWrite, true, 101}, {EFBIG, FileOp::kWrite, true, 101},
      {ENOSPC, FileOp::kCreate, true, 5},  {ENXIO, FileOp::kOpen, true, 152},
      {ENODEV, FileOp::kRead, true, 152},  {EIO, FileOp::kRead, true, 162},
      {EIO, FileOp::kClose, true, 162},    {EBADF, FileOp::kClose, true, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosErrorFromErrno(c.error, c.op, c.dir_exists), c.dos) << strerror(c.error);
}

TEST(DosPath, DirectoryOfExists) {
  TempDir t;
  t.File("f");
  EXPECT_TRUE(DirectoryOfExists(t.path() + "/missing"));
  EXPECT_FALSE(DirectoryOfExists(t.path() + "/nodir/missing"));
  EXPECT_FALSE(DirectoryOfExists(t.path() + "/f/missing"));
  EXPECT_TRUE(DirectoryOfExists("relative-name"));
}

}  // namespace
}  // namespace phoneidx
