// The MS-DOS host: files through int 21h with DOS's own error numbers, the
// screen through the BIOS (int 10h), the keyboard through int 16h,
// Ctrl-Break through int 1Bh, DOS's Ctrl-C through int 23h and its critical
// errors through int 24h. No heap: everything lives in the one segment.
#ifndef PHONEIDX_HOSTS_DOS_DOS_HOST_H
#define PHONEIDX_HOSTS_DOS_DOS_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "hosts/dos/machine.h"
#include "roles/roles.h"

namespace phoneidx {

// DOS's own limit for a full file name; a longer one is "path not found"
// rather than cut to a name that would open some other file.
const size_t kDosMaxFileName = 79;

struct HostFile {
  uint16_t handle;
  bool used;
};

class DosFiles : public Files {
 public:
  DosError Open(const char* name, HostFile** file) override;
  DosError Create(const char* name, HostFile* like, HostFile** file) override;
  DosError Seek(HostFile* file, uint32_t position) override;
  DosError Read(HostFile* file, void* buffer, size_t size, size_t* done) override;
  DosError Write(HostFile* file, const void* data, size_t size, size_t* done) override;
  uint64_t Size(HostFile* file) override;
  DosError Close(HostFile* file) override;

  // For tools that only look: existing files are opened for reading only.
  void OpenForReadingOnly() { open_function_ = 0x3D00; }

 private:
  DosError OpenWith(uint16_t function, const char* name, HostFile** file);

  HostFile slots_[4] = {};
  uint16_t open_function_ = 0x3D02;  // read and write, compatibility sharing
};

// The text screen at the cursor, in the colours found under it, and the
// BIOS keyboard.
class BiosConsole : public Console {
 public:
  BiosConsole();

  void WriteText(const char* text, size_t length) override;
  void EndLine() override;
  int CursorRow() override;
  void MoveTo(int column, int row) override;
  bool RefreshDue() override;
  void Refresh() override;
  void EraseShown(const uint8_t* bytes, size_t length) override;

  void BeginKeys() override {}
  Key ReadKey() override;
  void EndKeys() override {}
  bool TakeBreak() override;
  void DiscardTypeahead() override;

 private:
  void Put(uint8_t c);
  void NextRow();
  void Place();

  uint8_t page_ = 0, attribute_ = 0x07;
  uint8_t columns_ = 80, rows_ = 25;
  uint8_t column_ = 0, row_ = 0;  // the cursor, counted from 0
  uint16_t last_tick_ = 0;
};

class DosEnvironment : public Environment {
 public:
  size_t Variable(const char* name, char* out, size_t capacity) override;
  size_t CommandTail(char* out, size_t capacity) override;
};

// The "Runtime error" line to handle 1, with CR LF.
class DosReport : public FailureReport {
 public:
  void ReportLine(const char* text, size_t length) override;
};

class DosHost {
 public:
  // Claims the standard handles and takes over the break and critical-error
  // vectors; the destructor empties the keyboard buffer and gives the
  // vectors back.
  DosHost();
  ~DosHost();

  Roles roles() { return Roles{environment_, files_, console_, console_, report_}; }
  DosFiles& files() { return files_; }

 private:
  dos::Vector saved_1b_, saved_23_, saved_24_;
  DosEnvironment environment_;
  DosFiles files_;
  BiosConsole console_;
  DosReport report_;
};

// One int 21h call: 0, DOS's error number, or for a critical error answered
// "fail", 150 plus DOS's device error code.
DosError DosCall(dos::Regs& r);
// The error of a call that came back with the carry set.
DosError FailureOf(uint16_t ax);
// Set by the critical-error handler (handlers.S).
extern "C" volatile uint8_t g_critical_seen;

// A read (3F00h) or write (4000h) of `size` bytes (at most 65535) at `at`,
// failing as DosCall does; *moved is what moved. Inline, with the registers
// set in place: the record loop's transfers make no call but int 21h's.
inline DosError DosTransfer(uint16_t function, uint16_t handle, size_t size, const void* at, uint16_t* moved) {
  g_critical_seen = 0;
  uint16_t ax = function;
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %1"
               : "+a"(ax), "=qm"(carry)
               : "b"(handle), "c"(static_cast<uint16_t>(size)), "d"(dos::Offset(at))
               : "memory", "cc");
  *moved = carry ? 0 : ax;
  return carry ? FailureOf(ax) : 0;
}

inline dos::Regs DosRegs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  dos::Regs r = {ax, bx, cx, dx, 0, 0, false};
  return r;
}

}  // namespace phoneidx

#endif
