// The host layer for MS-DOS itself: files through int 21h with DOS's own
// error numbers, the screen through the BIOS (int 10h), the keyboard through
// int 16h, Ctrl-Break through int 1Bh, DOS's Ctrl-C through int 23h and its
// critical errors through int 24h.
#ifndef PHONEIDX_HOST_DOS_DOS_HOST_H
#define PHONEIDX_HOST_DOS_DOS_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "host/dos/machine.h"
#include "host/host.h"

namespace phoneidx {

// DOS's own limit for a full file name; a longer one is "path not found"
// rather than cut to a name that would open some other file.
const size_t kDosMaxFileName = 79;

class DosHost : public Host {
 public:
  // Takes over the break and critical-error vectors; Finish gives them back.
  DosHost();
  void Finish();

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

 private:
  DosError Call(dos::Regs& r);
  void Put(uint8_t c);
  void NextRow();
  void Place();

  dos::Vector saved_1b_, saved_23_, saved_24_;
  bool vectors_taken_ = false;
  uint8_t page_ = 0, attribute_ = 0x07;
  uint8_t columns_ = 80, rows_ = 25;
  uint8_t column_ = 0, row_ = 0;  // the cursor, counted from 0
  uint16_t last_tick_ = 0;
};

}  // namespace phoneidx

#endif
