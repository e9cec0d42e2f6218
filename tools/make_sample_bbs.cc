// Builds the sample BBS from its description (sample/bbs.txt) into a folder
// that stands for one DOS drive: CONFIG.PRO in the home directory, USERS.BBS
// where CONFIG.PRO says.
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bbs_fixture.h"
#include "display/charset.h"

namespace {

// Carriage returns are stripped too, so a description with CR LF line ends reads the same. Text of
// blanks alone gives an empty string.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// "D:\BBS\MSGBASE\" -> "BBS/MSGBASE" below the drive's folder.
std::string DriveRelative(std::string dos) {
  if (dos.size() >= 2 && dos[1] == ':') dos = dos.substr(2);
  std::string out;
  // With its outer slashes gone, the result can be joined as root + "/" + path; a bare "C:\"
  // becomes empty, which means the drive's folder itself.
  for (char c : dos) out += (c == '\\') ? '/' : c;
  while (!out.empty() && out.front() == '/') out.erase(out.begin());
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

// Makes each level in turn, parents first: "a/b" makes "a/", then "a/b/". The result of mkdir is
// ignored because a level may exist already.
void MakeDirs(const std::string& path) {
  std::string part;
  std::stringstream ss(path);
  std::string name;
  while (std::getline(ss, name, '/')) {
    part += name + "/";
    mkdir(part.c_str(), 0755);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_sample_bbs DESCRIPTION DRIVE-FOLDER\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "make_sample_bbs: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string home, user_dir;
  std::vector<bbs_fixture::Bytes> records;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t colon = line.find(':');
    // Only the first colon splits the line, so "home: C:\PB" gives the value "C:\PB" with its
    // drive letter.
    std::string key = line.substr(0, colon), value = Trim(line.substr(colon + 1));
    if (key == "home") {
      home = value;
    } else if (key == "user-file-dir") {
      user_dir = value;
    } else if (key == "user") {
      std::vector<std::string> f;
      std::stringstream ss(value);
      std::string part;
      while (std::getline(ss, part, '|')) f.push_back(Trim(part));
      // Phones left out become empty strings; parts after the third are dropped.
      f.resize(3);
      // The description is UTF-8; a DOS machine stores code page 437.
      for (std::string& field : f) {
        if (!phoneidx::Stored(std::string(field), phoneidx::Charset::kCp437, &field)) {
          std::cerr << "make_sample_bbs: not in code page 437: " << line << "\n";
          return 1;
        }
      }
      // The length bytes must count converted text: "é" is two bytes in UTF-8 but one in code page
      // 437.
      records.push_back(bbs_fixture::UserRecord(f[0], f[1], f[2]));
    } else {
      std::cerr << "make_sample_bbs: unknown line: " << line << "\n";
      return 1;
    }
  }
  // Nothing is written before the whole description has been read, so a rejected line leaves the
  // folder untouched.
  std::string root = argv[2];
  std::string home_dir = root + "/" + DriveRelative(home);
  std::string users_dir = root + "/" + DriveRelative(user_dir);
  MakeDirs(home_dir);
  MakeDirs(users_dir);
  // CONFIG.PRO keeps the directory in its DOS form; only the paths used here are made relative to
  // the drive's folder.
  bbs_fixture::WriteFile(home_dir + "/CONFIG.PRO", bbs_fixture::ConfigPro(user_dir));
  bbs_fixture::WriteFile(users_dir + "/USERS.BBS", bbs_fixture::Concat(records));
  return 0;
}
