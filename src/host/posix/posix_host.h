// The host layer for Linux and other POSIX systems.
#ifndef PHONEIDX_HOST_POSIX_POSIX_HOST_H
#define PHONEIDX_HOST_POSIX_POSIX_HOST_H

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/posix/console.h"

namespace phoneidx {

enum class FileAccess { kReadWrite, kReadOnly };

// Opens the null device on any of descriptors 0, 1 and 2 that the caller
// left closed, so that no file the program opens later can take one of those
// numbers and receive what is meant for standard output or error.
void ClaimStandardDescriptors();

class PosixHost : public Host {
 public:
  // The index run's host: the terminal (or standard error) as console, the
  // keyboard break, files opened for reading and writing.
  PosixHost(int argc, char** argv);
  // A host for tools that only look: the given command tail, no console (its
  // output is dropped, a line read is empty), no signal handling, and files
  // opened with the access given.
  PosixHost(const std::string& tail, FileAccess access);
  ~PosixHost();

  size_t environment(const char* name, char* out, size_t capacity) override;
  size_t command_tail(char* out, size_t capacity) override;

  DosError open_existing(const char* name, int* handle) override;
  DosError create(const char* name, int* handle) override;
  DosError seek(int handle, uint32_t position) override;
  DosError read(int handle, void* buffer, size_t size, size_t* done) override;
  DosError write(int handle, const void* data, size_t size, size_t* done) override;
  uint32_t file_size(int handle) override;
  DosError close(int handle) override;

  void write_text(const char* text, size_t length) override;
  void end_line() override;
  int cursor_row() override;
  void move_cursor(int column, int row) override;
  bool refresh_due() override;
  void refresh() override;
  void begin_keys() override;
  Key read_key() override;
  void erase_shown(const uint8_t* bytes, size_t length) override;
  void end_keys() override;
  bool take_break() override;
  void discard_typeahead() override;

  void report_line(const char* text, size_t length) override;

  // Makes the screen current and leaves the terminal as it was found.
  void Finish();

 private:
  // The files opened as existing ones (CONFIG.PRO, USERS.BBS): PHONE.IDX may
  // never be one of them, whatever links lead there.
  struct Identity {
    dev_t device;
    ino_t inode;
  };
  bool IsOpenedInput(const struct stat& st) const;

  std::string tail_;
  FileAccess access_ = FileAccess::kReadWrite;
  std::vector<Identity> inputs_;
  std::unique_ptr<ScreenConsole> console_;
};

}  // namespace phoneidx

#endif
