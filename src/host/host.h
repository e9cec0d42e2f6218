// The one interface between the portable core and the machine it runs on.
// Everything above it (index run, BBS files, phone index, line editor) is
// freestanding: no heap, no exceptions, no library headers beyond the
// compiler's own <stddef.h> and <stdint.h>, so the same sources build for DOS.
#ifndef PHONEIDX_HOST_HOST_H
#define PHONEIDX_HOST_HOST_H

#include <stddef.h>
#include <stdint.h>

namespace phoneidx {

// DOS error numbers (2 file not found, 3 path not found, ...); 0 is success.
typedef int DosError;

// One key from the keyboard as the line editor sees it: the bytes of one
// character (several for a UTF-8 terminal), a single control byte below 0x20,
// or nothing at all for a key that gives no character (cursor, function keys).
// Hosts translate their own keys to DOS codes: Enter is 0x0D, Backspace 0x08.
struct Key {
  uint8_t bytes[4];
  uint8_t length;
};

class Host {
 public:
  // --- Environment and command line ---------------------------------------
  // Copies at most `capacity` bytes of the variable's value into `out` and
  // returns the value's full length; an unset variable has length 0.
  virtual size_t environment(const char* name, char* out, size_t capacity) = 0;
  // The command tail as DOS would see it (the arguments joined by blanks);
  // copies at most `capacity` bytes and returns the full length.
  virtual size_t command_tail(char* out, size_t capacity) = 0;

  // --- Files ---------------------------------------------------------------
  // Names are DOS directory strings joined with a DOS file name.
  virtual DosError open_existing(const char* name, int* handle) = 0;
  virtual DosError create(const char* name, int* handle) = 0;
  virtual DosError seek(int handle, uint32_t position) = 0;
  // A short transfer is no error here: `*done` tells how much moved.
  virtual DosError read(int handle, void* buffer, size_t size, size_t* done) = 0;
  virtual DosError write(int handle, const void* data, size_t size, size_t* done) = 0;
  // The file's size now; reports no failure (an unknown size is 0).
  virtual uint32_t file_size(int handle) = 0;
  virtual DosError close(int handle) = 0;

  // --- Console: the screen and keyboard themselves, never stdout/stdin ------
  virtual void write_text(const char* text, size_t length) = 0;
  virtual void end_line() = 0;  // carriage return and line feed
  virtual int cursor_row() = 0;
  virtual void move_cursor(int column, int row) = 0;
  // Output may be held back; true when the screen is due to be refreshed, so
  // that a fast-changing counter is drawn only as often as anyone can see it.
  virtual bool refresh_due() = 0;
  virtual void refresh() = 0;
  // Key input for the line editor; begin/end bracket one typed line.
  virtual void begin_keys() = 0;
  virtual Key read_key() = 0;
  // Takes these bytes, the last shown by the editor, off the screen again and
  // leaves the cursor where the first of them stood.
  virtual void erase_shown(const uint8_t* bytes, size_t length) = 0;
  virtual void end_keys() = 0;
  // The keyboard-break mark: returns it and clears it.
  virtual bool take_break() = 0;
  virtual void discard_typeahead() = 0;

  // --- Standard output ------------------------------------------------------
  // One line to standard output, ended with the host's own line end; the
  // console is made current first.
  virtual void report_line(const char* text, size_t length) = 0;

 protected:
  ~Host() {}
};

}  // namespace phoneidx

#endif
