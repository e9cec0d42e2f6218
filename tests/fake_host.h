// An in-memory host for the core's tests: files by DOS name, a one-screen
// console that renders what the core draws, queued keys, and a log of every
// file step so that tests can check order and sizes.
#ifndef PHONEIDX_TESTS_FAKE_HOST_H
#define PHONEIDX_TESTS_FAKE_HOST_H

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"

namespace phoneidx {

class FakeHost : public Host {
 public:
  struct File {
    std::vector<uint8_t> bytes;
    bool read_only = false;
  };
  struct OpenFile {
    std::string name;
    size_t position = 0;
  };

  // --- what a test sets up ---
  std::map<std::string, std::string> env;
  std::string tail;
  std::map<std::string, File> files;
  std::vector<Key> keys;
  // Error to give at the n-th call of an operation ("open", "create", "read",
  // "write", "seek", "close"; n counted from 1).
  std::map<std::pair<std::string, int>, DosError> faults;
  size_t disk_room = static_cast<size_t>(-1);  // bytes that may still be written
  int break_at_check = -1;  // the n-th look at the break mark finds it set

  // --- what a test reads back ---
  std::vector<std::string> screen{std::string()};  // rows as they read
  std::vector<std::string> steps;                  // "open CONFIG.PRO", "write 4", ...
  std::vector<std::string> reports;                // lines sent to standard output
  std::vector<std::string> opened_names;
  bool keys_active = false;
  int discards = 0;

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

  size_t environment(const char* name, char* out, size_t capacity) override {
    auto it = env.find(name);
    if (it == env.end()) return 0;
    std::memcpy(out, it->second.data(), std::min(capacity, it->second.size()));
    return it->second.size();
  }
  size_t command_tail(char* out, size_t capacity) override {
    std::memcpy(out, tail.data(), std::min(capacity, tail.size()));
    return tail.size();
  }

  DosError open_existing(const char* name, int* handle) override {
    steps.push_back(std::string("open ") + name);
    opened_names.push_back(name);
    if (DosError e = Fault("open")) return e;
    auto it = files.find(name);
    if (it == files.end()) return 2;
    if (it->second.read_only) return 5;
    return Open(name, handle);
  }
  DosError create(const char* name, int* handle) override {
    steps.push_back(std::string("create ") + name);
    if (DosError e = Fault("create")) return e;
    auto it = files.find(name);
    if (it != files.end() && it->second.read_only) return 5;
    files[name].bytes.clear();
    return Open(name, handle);
  }
  DosError seek(int handle, uint32_t position) override {
    steps.push_back("seek " + std::to_string(position));
    if (DosError e = Fault("seek")) return e;
    open_[handle].position = position;
    return 0;
  }
  DosError read(int handle, void* buffer, size_t size, size_t* done) override {
    steps.push_back("read " + std::to_string(size));
    *done = 0;
    if (DosError e = Fault("read")) return e;
    OpenFile& f = open_[handle];
    const std::vector<uint8_t>& bytes = files[f.name].bytes;
    size_t n = f.position >= bytes.size() ? 0 : std::min(size, bytes.size() - f.position);
    std::memcpy(buffer, bytes.data() + f.position, n);
    f.position += n;
    *done = n;
    return 0;
  }
  DosError write(int handle, const void* data, size_t size, size_t* done) override {
    steps.push_back("write " + std::to_string(size));
    *done = 0;
    if (DosError e = Fault("write")) return e;
    OpenFile& f = open_[handle];
    std::vector<uint8_t>& bytes = files[f.name].bytes;
    size_t n = std::min(size, disk_room);
    disk_room -= n;
    bytes.resize(std::max(bytes.size(), f.position + n));
    std::memcpy(bytes.data() + f.position, data, n);
    f.position += n;
    *done = n;
    return 0;
  }
  uint32_t file_size(int handle) override {
    ++size_calls;
    return static_cast<uint32_t>(files[open_[handle].name].bytes.size());
  }
  DosError close(int handle) override {
    steps.push_back("close " + open_[handle].name);
    if (DosError e = Fault("close")) return e;
    open_.erase(handle);
    return 0;
  }

  void write_text(const char* text, size_t length) override {
    for (size_t k = 0; k < length; ++k) Put(text[k]);
  }
  void end_line() override {
    row_++;
    column_ = 1;
    if (static_cast<int>(screen.size()) < row_) screen.emplace_back();
  }
  int cursor_row() override { return row_; }
  void move_cursor(int column, int row) override {
    column_ = column;
    row_ = row;
  }
  bool refresh_due() override { return refresh_always; }
  void refresh() override { ++refreshes; }
  void begin_keys() override { keys_active = true; }
  Key read_key() override {
    if (next_key_ >= keys.size()) return Char(0x0D);  // out of keys: Enter
    Key k = keys[next_key_++];
    if (k.length == 0 && k.bytes[0] == 0xFF) {
      break_mark_ = true;
      return NoChar();
    }
    return k;
  }
  void erase_shown(const uint8_t* /*bytes*/, size_t length) override {
    std::string& r = screen[row_ - 1];
    column_ -= static_cast<int>(length);
    r.resize(static_cast<size_t>(column_ - 1));
  }
  void end_keys() override { keys_active = false; }
  bool take_break() override {
    if (break_at_check >= 0 && --break_at_check == 0) break_mark_ = true;
    bool mark = break_mark_;
    break_mark_ = false;
    return mark;
  }
  void discard_typeahead() override { ++discards; }
  void report_line(const char* text, size_t length) override { reports.emplace_back(text, length); }

  bool refresh_always = false;
  int refreshes = 0;
  int size_calls = 0;

 private:
  DosError Fault(const std::string& op) {
    int n = ++calls_[op];
    auto it = faults.find({op, n});
    return it == faults.end() ? 0 : it->second;
  }
  DosError Open(const std::string& name, int* handle) {
    *handle = next_handle_++;
    open_[*handle] = OpenFile{name, 0};
    return 0;
  }
  void Put(char c) {
    std::string& r = screen[row_ - 1];
    size_t at = static_cast<size_t>(column_ - 1);
    if (r.size() < at + 1) r.resize(at + 1, ' ');
    r[at] = c;
    ++column_;
  }
  std::map<int, OpenFile> open_;
  std::map<std::string, int> calls_;
  int next_handle_ = 5;
  size_t next_key_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool break_mark_ = false;
};

}  // namespace phoneidx

#endif
