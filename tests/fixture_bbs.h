// Fixture BBS folders for tests that run the built program, and the
// PHONE.IDX such a folder must give, worked out independently of the program.
#ifndef PHONEIDX_TESTS_FIXTURE_BBS_H
#define PHONEIDX_TESTS_FIXTURE_BBS_H

#include <cstdint>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tools/bbs_fixture.h"
#include "run_program.h"
#include "target.h"

namespace fixture_bbs {

using bbs_fixture::Bytes;
using test_run::TempDir;

// Bit by bit, straight from the polynomial, so that the program's table is
// checked rather than copied.
inline uint32_t ReferenceKey(const std::string& bytes) {
  uint32_t r = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    r ^= b;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
  }
  return r;
}

inline std::string Digits(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

inline std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return s;
}

inline void PutLittleEndian(std::string& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

struct User {
  std::string name, phone1, phone2;
};

inline std::string Hex(uint32_t key) {
  char text[9];
  snprintf(text, sizeof text, "%08X", static_cast<unsigned>(key));
  return text;
}

inline std::string ExpectedIndex(const std::vector<User>& users) {
  std::string out("\x30\x00\x00\xFA", 4);
  for (const User& u : users) {
    PutLittleEndian(out, ReferenceKey(Upper(u.name)));
    PutLittleEndian(out, ReferenceKey(Digits(u.phone2)));
    PutLittleEndian(out, ReferenceKey(Digits(u.phone1)));
  }
  return out;
}

inline Bytes UsersBbs(const std::vector<User>& users) {
  Bytes all;
  for (const User& u : users) {
    Bytes r = bbs_fixture::UserRecord(u.name, u.phone1, u.phone2);
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

inline const std::vector<User> kUsers = {
    {"Ada Lovelace", "(071) 555-0101", "071 555 0102"},
    {"grace hopper", "12345", ""},
    {"", "no digits", "+1 (800) 555-0199"},
};

// home/CONFIG.PRO points at home/MSGBASE/ by a host path.
struct Bbs {
  TempDir dir;
  std::string home;
  Bbs(const std::vector<User>& users = kUsers, const std::string& home_name = "BBS") {
    dir.Dir(home_name);
    home = dir / home_name;
    dir.Dir(home_name + "/MSGBASE");
    bbs_fixture::WriteFile(home + "/CONFIG.PRO", bbs_fixture::ConfigPro(test_target::ForProgram(home + "/MSGBASE/")));
    bbs_fixture::WriteFile(home + "/MSGBASE/USERS.BBS", UsersBbs(users));
  }
};

// A large user file of zero records: sparse, so it costs no disk, and every
// key of it is FFFFFFFF. Long enough that a run can be stopped part-way.
struct ZeroRecords : Bbs {
  explicit ZeroRecords(long records) : Bbs(std::vector<User>{}) {
    if (truncate((home + "/MSGBASE/USERS.BBS").c_str(), static_cast<off_t>(records) * 1016) != 0)
      throw std::runtime_error("cannot size USERS.BBS");
  }
};

// A true prefix of the index of zero records: the signature, then FFh bytes.
inline bool IsZeroRecordPrefix(const std::string& index) {
  return index.size() >= 4 && index.compare(0, 4, std::string("\x30\x00\x00\xFA", 4)) == 0 &&
         index.find_first_not_of('\xFF', 4) == std::string::npos;
}

}  // namespace fixture_bbs

#endif
