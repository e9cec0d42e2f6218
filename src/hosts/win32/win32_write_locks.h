// Whether a run of phoneidx is writing a file: it opens PHONE.IDX letting
// others read it, not write it, for as long as it runs.
#ifndef PHONEIDX_HOSTS_WIN32_WIN32_WRITE_LOCKS_H
#define PHONEIDX_HOSTS_WIN32_WIN32_WRITE_LOCKS_H

#include "roles/shown_text.h"

namespace phoneidx {

class Win32WriteLocks : public WriteLocks {
 public:
  // An open that lets no one else write fails while another handle writes.
  bool BeingWritten(const char* name) override;
};

}  // namespace phoneidx

#endif
