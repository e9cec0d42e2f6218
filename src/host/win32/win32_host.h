// The host layer for Windows: the console, files through CreateFile with
// DOS error numbers, the environment and the command line.
#ifndef PHONEIDX_HOST_WIN32_WIN32_HOST_H
#define PHONEIDX_HOST_WIN32_WIN32_HOST_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host/common/screen_console.h"
#include "host/host.h"

namespace phoneidx {

class Win32Host : public Host {
 public:
  Win32Host();
  ~Win32Host();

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

  // Makes the screen current and puts the console's modes back.
  void Finish();

  struct Identity {
    DWORD volume, index_high, index_low;
  };

 private:
  DosError Open(const char* name, DWORD disposition, int* handle);
  DosError EmptyCreated(HANDLE h, bool existed, bool known, const Identity& identity);
  HANDLE At(int handle) const;

  std::string tail_;
  std::vector<HANDLE> handles_;
  // The files opened as existing ones (CONFIG.PRO, USERS.BBS).
  std::vector<Identity> inputs_;
  std::unique_ptr<ScreenConsole> console_;
};

}  // namespace phoneidx

#endif
