// In-memory roles for the core's tests: files by DOS name with a log of
// every file step, a one-screen console that renders what the core draws,
// queued keys, the environment and the report lines. Each test takes the
// roles it needs; FakeHost has them all for the whole run.
#ifndef PHONEIDX_TESTS_FAKE_HOST_H
#define PHONEIDX_TESTS_FAKE_HOST_H

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "roles/roles.h"

namespace phoneidx {

struct HostFile {
  std::string name;
  size_t position = 0;
};

class FakeFiles : public Files {
 public:
  struct File {
    std::vector<uint8_t> bytes;
    bool read_only = false;
  };

  // --- what a test sets up ---
  std::map<std::string, File> files;
  // Error to give at the n-th call of an operation ("open", "create", "read",
  // "write", "seek", "close"; n counted from 1).
  std::map<std::pair<std::string, int>, DosError> faults;
  size_t disk_room = static_cast<size_t>(-1);  // bytes that may still be written

  // --- what a test reads back ---
  std::vector<std::string> steps;  // "open CONFIG.PRO", "write 4", ...
  std::vector<std::string> opened_names;
  int size_calls = 0;

  DosError Open(const char* name, HostFile** file) override {
    steps.push_back(std::string("open ") + name);
    opened_names.push_back(name);
    if (DosError e = Fault("open")) return e;
    auto it = files.find(name);
    if (it == files.end()) return kFileNotFound;
    if (it->second.read_only) return kAccessDenied;
    return Take(name, file);
  }
  DosError Create(const char* name, HostFile* /*like*/, HostFile** file) override {
    steps.push_back(std::string("create ") + name);
    if (DosError e = Fault("create")) return e;
    auto it = files.find(name);
    if (it != files.end() && it->second.read_only) return kAccessDenied;
    files[name].bytes.clear();
    return Take(name, file);
  }
  DosError Seek(HostFile* file, uint32_t position) override {
    steps.push_back("seek " + std::to_string(position));
    if (DosError e = Fault("seek")) return e;
    file->position = position;
    return 0;
  }
  DosError Read(HostFile* file, void* buffer, size_t size, size_t* done) override {
    steps.push_back("read " + std::to_string(size));
    *done = 0;
    if (DosError e = Fault("read")) return e;
    const std::vector<uint8_t>& bytes = files[file->name].bytes;
    size_t n = file->position >= bytes.size() ? 0 : std::min(size, bytes.size() - file->position);
    if (n > 0) std::memcpy(buffer, bytes.data() + file->position, n);
    file->position += n;
    *done = n;
    return 0;
  }
  DosError Write(HostFile* file, const void* data, size_t size, size_t* done) override {
    steps.push_back("write " + std::to_string(size));
    *done = 0;
    if (DosError e = Fault("write")) return e;
    std::vector<uint8_t>& bytes = files[file->name].bytes;
    size_t n = std::min(size, disk_room);
    disk_room -= n;
    bytes.resize(std::max(bytes.size(), file->position + n));
    if (n > 0) std::memcpy(bytes.data() + file->position, data, n);
    file->position += n;
    *done = n;
    return 0;
  }
  uint64_t Size(HostFile* file) override {
    ++size_calls;
    return files[file->name].bytes.size();
  }
  DosError Close(HostFile* file) override {
    steps.push_back("close " + file->name);
    if (DosError e = Fault("close")) return e;
    return 0;
  }

 private:
  DosError Fault(const std::string& op) {
    int n = ++calls_[op];
    auto it = faults.find({op, n});
    return it == faults.end() ? 0 : it->second;
  }
  DosError Take(const std::string& name, HostFile** file) {
    open_.push_back(HostFile{name, 0});
    *file = &open_.back();
    return 0;
  }
  std::deque<HostFile> open_;  // stable addresses
  std::map<std::string, int> calls_;
};

class FakeConsole : public Console {
 public:
  // --- what a test sets up ---
  std::vector<Key> keys;
  int break_at_check = -1;  // the n-th look at the break mark finds it set
  bool refresh_always = false;

  // --- what a test reads back ---
  std::vector<std::string> screen{std::string()};  // rows as they read
  bool keys_active = false;
  int discards = 0;
  int refreshes = 0;

  static Key Char(uint8_t c) { return Key{{c, 0, 0, 0}, 1}; }
  static Key Bytes(const std::string& s) {
    Key k{{0, 0, 0, 0}, static_cast<uint8_t>(s.size())};
    std::memcpy(k.bytes, s.data(), s.size());
    return k;
  }
  static Key NoChar() { return Key{{0, 0, 0, 0}, 0}; }
  static Key BreakKey() { return Key{{0xFF, 0xFF, 0xFF, 0xFF}, 0}; }  // marks a break

  std::string Row(int row) const { return row <= static_cast<int>(screen.size()) ? screen[row - 1] : ""; }
  std::string ScreenText() const {
    std::string all;
    for (const std::string& r : screen) all += r + "\n";
    return all;
  }

  void WriteText(const char* text, size_t length) override {
    for (size_t k = 0; k < length; ++k) Put(text[k]);
  }
  void EndLine() override {
    row_++;
    column_ = 1;
    if (static_cast<int>(screen.size()) < row_) screen.emplace_back();
  }
  int CursorRow() override { return row_; }
  void MoveTo(int column, int row) override {
    column_ = column;
    row_ = row;
  }
  bool RefreshDue() override { return refresh_always; }
  void Refresh() override { ++refreshes; }
  void EraseShown(const uint8_t* /*bytes*/, size_t length) override {
    std::string& r = screen[row_ - 1];
    column_ -= static_cast<int>(length);
    r.resize(static_cast<size_t>(column_ - 1));
  }

  void BeginKeys() override { keys_active = true; }
  Key ReadKey() override {
    if (next_key_ >= keys.size()) return Char(0x0D);  // out of keys: Enter
    Key k = keys[next_key_++];
    if (k.length == 0 && k.bytes[0] == 0xFF) {
      break_mark_ = true;
      return NoChar();
    }
    return k;
  }
  void EndKeys() override { keys_active = false; }
  bool TakeBreak() override {
    if (break_at_check >= 0 && --break_at_check == 0) break_mark_ = true;
    bool mark = break_mark_;
    break_mark_ = false;
    return mark;
  }
  void DiscardTypeahead() override { ++discards; }

 private:
  void Put(char c) {
    std::string& r = screen[row_ - 1];
    size_t at = static_cast<size_t>(column_ - 1);
    if (r.size() < at + 1) r.resize(at + 1, ' ');
    r[at] = c;
    ++column_;
  }
  size_t next_key_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool break_mark_ = false;
};

class FakeEnvironment : public Environment {
 public:
  std::map<std::string, std::string> env;
  std::string tail;

  size_t Variable(const char* name, char* out, size_t capacity) override {
    auto it = env.find(name);
    if (it == env.end()) return 0;
    std::memcpy(out, it->second.data(), std::min(capacity, it->second.size()));
    return it->second.size();
  }
  size_t CommandTail(char* out, size_t capacity) override {
    std::memcpy(out, tail.data(), std::min(capacity, tail.size()));
    return tail.size();
  }
};

class FakeReport : public FailureReport {
 public:
  std::vector<std::string> reports;  // lines sent to standard output
  void ReportLine(const char* text, size_t length) override { reports.emplace_back(text, length); }
};

// Every role, for tests of the whole run.
class FakeHost : public FakeFiles, public FakeConsole, public FakeEnvironment, public FakeReport {
 public:
  Roles roles() { return Roles{*this, *this, *this, *this, *this}; }
};

}  // namespace phoneidx

#endif
