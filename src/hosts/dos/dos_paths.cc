#include "hosts/dos/dos_paths.h"

#include "hosts/dos/dos_host.h"

namespace phoneidx {

void DosPaths::Look(const char* dos_name, HostPathView* out) {
  out->variable[0] = '\0';
  out->variable_length = 0;
  size_t length = 0;
  while (dos_name[length]) ++length;
  // A folder is asked for by its last name, without the closing backslash;
  // a drive's root by "X:\.".
  char name[kDosMaxFileName + 4];
  if (length > kDosMaxFileName) {
    out->state = PathState::kMissing;
    length = 0;
  } else {
    for (size_t k = 0; k < length; ++k) name[k] = dos_name[k];
    if (length > 1 && name[length - 1] == '\\') {
      if (name[length - 2] == ':') name[length++] = '.';
      else --length;
    }
    name[length] = '\0';
  }
  // The full name as DOS resolves it (int 21h AH=60h), else as given.
  dos::Regs r = DosRegs(0x6000);
  r.si = dos::Offset(name);
  r.di = dos::Offset(out->host);
  out->host_length = 0;
  if (length && !DosCall(r)) {
    while (out->host[out->host_length]) ++out->host_length;
  } else {
    for (size_t k = 0; k < length && k < sizeof out->host - 1; ++k) out->host[out->host_length++] = name[k];
    out->host[out->host_length] = '\0';
  }
  if (length == 0) return;
  r = DosRegs(0x4300, 0, 0, dos::Offset(name));  // the attributes
  if (DosCall(r)) out->state = PathState::kMissing;
  else if (r.cx & 0x10) out->state = PathState::kFolder;
  else if (r.cx & 0x08) out->state = PathState::kOther;  // a volume label
  else out->state = PathState::kFile;
}

}  // namespace phoneidx
