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
      {"E:\\other\\PHONE.IDX", 0, d + "/other/PHONE.IDX"},
      {"E:\\other\\Phone.Idx", 0, d + "/other/Phone.Idx"},  // an exact match first, though not first in byte order
      {"E:\\OTHER\\phone.idx", 0, d + "/other/PHONE.IDX"},  // else the first in byte order
      {"C:\\BBS\\NEW.TXT", 0, d + "/BBS/NEW.TXT"},          // a new name stays as spelled
      {"C:\\NOWHERE\\X", 0, d + "/NOWHERE/X"},
      {"D:\\BBS\\CONFIG.PRO", 3, ""},  // no variable for D:
      {d + "\\BBS\\CONFIG.PRO", 0, d + "/BBS/CONFIG.PRO"},  // a host path as it stands
      {"\\CONFIG.PRO", 0, "/CONFIG.PRO"},
      {"USERS.BBS", 0, "USERS.BBS"},
      {"C:\\BBS\\..\\BBS\\CONFIG.PRO", 0, d + "/BBS/CONFIG.PRO"},
      {d + "/BBS/../BBS/CONFIG.PRO", 0, d + "/BBS/../BBS/CONFIG.PRO"},  // a host path keeps its ".."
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

// On a mapped drive ".." stops at the drive's root, as on a DOS drive: no
// string climbs out of the folder the drive variable names.
TEST(DosPath, DotDotStopsAtTheDrivesRoot) {
  TempDir t;
  t.Dir("drive");
  t.Dir("drive/BBS");
  t.Dir("drive/etc");
  t.Dir("etc");
  t.File("etc/CONFIG.PRO");  // outside the drive: never to be reached
  const std::string d = t.path() + "/drive";
  EnvLookup lookup = [&](const char* name) -> const char* {
    return std::string(name) == "PHONEIDX_DRIVE_D" ? d.c_str() : nullptr;
  };
  struct Case {
    std::string dos;
    std::string path;
  } cases[] = {
      {"D:\\..\\..\\etc\\CONFIG.PRO", d + "/etc/CONFIG.PRO"},
      {"D:\\..\\CONFIG.PRO", d + "/CONFIG.PRO"},
      {"D:..\\etc\\CONFIG.PRO", d + "/etc/CONFIG.PRO"},
      {"D:\\BBS\\..\\..\\..\\etc\\CONFIG.PRO", d + "/etc/CONFIG.PRO"},
      {"D:/BBS/../../etc/", d + "/etc"},
      {"D:\\BBS\\.\\..\\BBS\\.\\CONFIG.PRO", d + "/BBS/CONFIG.PRO"},
      {"D:\\BBS\\SUB\\..\\CONFIG.PRO", d + "/BBS/CONFIG.PRO"},
      {"D:\\..", d},
      {"D:\\BBS\\..\\..", d},
      {"D:\\...\\X", d + "/.../X"},  // only "." and ".." are special
  };
  for (const Case& c : cases) {
    HostPath p = MapDosPath(c.dos, lookup);
    EXPECT_EQ(p.error, 0) << c.dos;
    EXPECT_EQ(p.path, c.path) << c.dos;
  }
}

// Entry by entry: each errno that a file call can meet (errno(3), open(2),
// read(2), write(2), close(2), ftruncate(2)) with the DOS number of the step
// it fails, as the manual's table gives them.
TEST(DosErrors, Table) {
  const FileOp kAll[] = {FileOp::kOpen, FileOp::kCreate, FileOp::kSeek, FileOp::kRead, FileOp::kWrite, FileOp::kClose};
  struct Row {
    int error;
    // kOpen, kCreate, kSeek, kRead, kWrite, kClose
    DosError dos[6];
  } rows[] = {
      {0, {0, 0, 0, 0, 0, 0}},
      {ENOTDIR, {3, 3, 3, 3, 3, 3}},
      {ENAMETOOLONG, {3, 3, 3, 3, 3, 3}},
      {ELOOP, {3, 3, 3, 3, 3, 3}},
      {EMFILE, {4, 4, 4, 4, 4, 4}},
      {ENFILE, {4, 4, 4, 4, 4, 4}},
      {EACCES, {5, 5, 5, 5, 5, 5}},
      {EPERM, {5, 5, 5, 5, 5, 5}},
      {EISDIR, {5, 5, 5, 5, 5, 5}},
      {ETXTBSY, {5, 5, 5, 5, 5, 5}},
      {EBUSY, {5, 5, 5, 5, 5, 5}},
      {EAGAIN, {5, 5, 5, 5, 5, 5}},  // a lease or a mandatory lock
      {EWOULDBLOCK, {5, 5, 5, 5, 5, 5}},
      {EBADF, {6, 6, 6, 6, 6, 6}},
      {EROFS, {5, 150, 150, 150, 150, 150}},
      {ENOSPC, {5, 5, 5, 5, 101, 101}},
      {EDQUOT, {5, 5, 5, 5, 101, 101}},
      {EFBIG, {5, 5, 5, 5, 101, 101}},
      {ENXIO, {152, 152, 152, 152, 152, 152}},
      {ENODEV, {152, 152, 152, 152, 152, 152}},
      {ENOMEDIUM, {152, 152, 152, 152, 152, 152}},
      {EIO, {162, 162, 162, 162, 162, 162}},
      {EINVAL, {162, 162, 162, 162, 162, 162}},
      {EOVERFLOW, {162, 162, 162, 162, 162, 162}},
      {EINTR, {162, 162, 162, 162, 162, 162}},
  };
  for (const Row& row : rows) {
    for (int op = 0; op < 6; ++op) {
      EXPECT_EQ(DosErrorFromErrno(row.error, kAll[op], true), row.dos[op]) << strerror(row.error) << ", op " << op;
      if (row.error != ENOENT) {
        EXPECT_EQ(DosErrorFromErrno(row.error, kAll[op], false), row.dos[op]) << strerror(row.error) << ", op " << op;
      }
    }
  }
  // ENOENT: a missing file in a folder that exists is "file not found", on
  // opening only; anything else that is missing is "path not found".
  EXPECT_EQ(DosErrorFromErrno(ENOENT, FileOp::kOpen, true), 2);
  EXPECT_EQ(DosErrorFromErrno(ENOENT, FileOp::kOpen, false), 3);
  EXPECT_EQ(DosErrorFromErrno(ENOENT, FileOp::kCreate, true), 3);
  EXPECT_EQ(DosErrorFromErrno(ENOENT, FileOp::kCreate, false), 3);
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
