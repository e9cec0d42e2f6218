#include "hosts/dos/dos_host.h"

namespace phoneidx {
namespace {

using dos::Offset;
using dos::Regs;

size_t Length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

const uint16_t kReadOnlyHiddenSystem = 0x07;

}  // namespace

DosError DosFiles::OpenWith(uint16_t function, const char* name, HostFile** file) {
  if (Length(name) > kDosMaxFileName) return kPathNotFound;
  HostFile* slot = nullptr;
  for (HostFile& s : slots_)
    if (!s.used && slot == nullptr) slot = &s;
  if (slot == nullptr) return kTooManyOpenFiles;
  Regs r = DosRegs(function, 0, 0, Offset(name));
  DosError error = DosCall(r);
  if (error) return error;
  *slot = HostFile{r.ax, true};
  *file = slot;
  return 0;
}

DosError DosFiles::Open(const char* name, HostFile** file) { return OpenWith(open_function_, name, file); }

// PHONE.IDX is held denying writes to others, so that under SHARE (or a
// network's sharing) a second run is refused (5) before it empties it; DOS
// without SHARE takes the mode and keeps nothing apart. Create (3Ch) has no
// sharing mode, so an existing file is opened with one and emptied by a
// write of nothing, and a new one is made, closed and opened so. As
// creating it would, a read-only, hidden or system file is refused.
DosError DosFiles::Create(const char* name, HostFile*, HostFile** file) {
  if (Length(name) > kDosMaxFileName) return kPathNotFound;
  Regs r = DosRegs(0x4300, 0, 0, Offset(name));
  DosError error = DosCall(r);
  if (error == kFileNotFound) {
    error = OpenWith(0x3C00, name, file);  // no attributes
    if (!error) error = Close(*file);
  } else if (!error && (r.cx & kReadOnlyHiddenSystem)) {
    error = kAccessDenied;
  }
  if (!error) error = OpenWith(0x3D22, name, file);  // reading and writing, others denied writing
  if (error) return error;
  r = DosRegs(0x4000, (*file)->handle, 0, 0);
  error = DosCall(r);
  if (error) Close(*file);
  return error;
}

DosError DosFiles::Seek(HostFile* file, uint32_t position) {
  Regs r = DosRegs(0x4200, file->handle, static_cast<uint16_t>(position >> 16),
             static_cast<uint16_t>(position));
  return DosCall(r);
}

DosError DosFiles::Read(HostFile* file, void* buffer, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    uint16_t got = 0;
    const DosError error = DosTransfer(0x3F00, file->handle, size - *done, static_cast<uint8_t*>(buffer) + *done, &got);
    if (error) return error;
    if (got == 0) break;  // the end of the file
    *done += got;
  }
  return 0;
}

// Fewer bytes than asked: the disk is full; DOS is not asked again.
DosError DosFiles::Write(HostFile* file, const void* data, size_t size, size_t* done) {
  *done = 0;
  if (size == 0) return 0;  // a write of nothing would cut the file here
  uint16_t put = 0;
  const DosError error = DosTransfer(0x4000, file->handle, size, data, &put);
  *done = put;
  return error;
}

uint64_t DosFiles::Size(HostFile* file) {
  // Where the file stands, its end, and back: the position is unchanged.
  const uint16_t h = file->handle;
  Regs r = DosRegs(0x4201, h, 0, 0);
  if (DosCall(r)) return 0;
  uint16_t here_high = r.dx, here_low = r.ax;
  r = DosRegs(0x4202, h, 0, 0);
  if (DosCall(r)) return 0;
  uint32_t size = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  r = DosRegs(0x4200, h, here_high, here_low);
  DosCall(r);
  return size;
}

DosError DosFiles::Close(HostFile* file) {
  file->used = false;
  Regs r = DosRegs(0x3E00, file->handle);
  return DosCall(r);
}

}  // namespace phoneidx
