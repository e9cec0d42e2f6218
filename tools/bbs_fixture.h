// Makes ProBoard files for the sample BBS and for tests: a CONFIG.PRO with the
// user-file directory field, and USERS.BBS records with a name and two
// phones. Everything else in them is left zero (or as the caller fills it).
#ifndef PHONEIDX_TOOLS_BBS_FIXTURE_H
#define PHONEIDX_TOOLS_BBS_FIXTURE_H

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bbs_fixture {

const size_t kRecordSize = 1016;
const size_t kNameOffset = 0;
const size_t kPhone1Offset = 387;
const size_t kPhone2Offset = 403;
const size_t kDirOffset = 239;
const size_t kDirRoom = 61;

using Bytes = std::vector<uint8_t>;

// A counted string: its length byte, then the bytes (which may run past the
// field's room, as ProBoard's own files never do but damaged ones might).
inline void PutCounted(Bytes& record, size_t offset, const std::string& text) {
  if (text.size() > 255) throw std::invalid_argument("counted string over 255 bytes");
  record.at(offset) = static_cast<uint8_t>(text.size());
  for (size_t k = 0; k < text.size(); ++k) record.at(offset + 1 + k) = static_cast<uint8_t>(text[k]);
}

inline Bytes UserRecord(const std::string& name, const std::string& phone1, const std::string& phone2) {
  Bytes record(kRecordSize, 0);
  // Phone2 first: a long Phone1 runs into it, as a stored length byte says.
  PutCounted(record, kPhone2Offset, phone2);
  PutCounted(record, kPhone1Offset, phone1);
  PutCounted(record, kNameOffset, name);
  return record;
}

// A CONFIG.PRO of `size` bytes whose directory field holds `dir`, followed by
// a NUL when it is shorter than the field's 61 bytes.
inline Bytes ConfigPro(const std::string& dir, size_t size = 2000, uint8_t filler = 0xAA) {
  Bytes config(size, filler);
  for (size_t k = 0; k < kDirRoom && kDirOffset + k < size; ++k)
    config[kDirOffset + k] = k < dir.size() ? static_cast<uint8_t>(dir[k]) : 0;
  return config;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline Bytes Concat(const std::vector<Bytes>& records) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

}  // namespace bbs_fixture

#endif
