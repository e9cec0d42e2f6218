// The query tool's text on DOS: the screen's code page 437 on handles 1 and
// 2, lines ended in CR LF; and whether another program is writing a file.
#ifndef PHONEIDX_HOSTS_DOS_DOS_QUERY_TEXT_H
#define PHONEIDX_HOSTS_DOS_DOS_QUERY_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include "roles/shown_text.h"

namespace phoneidx {

// cp437 and raw are shown as stored; latin1 and utf-8 as code page 437 has
// their characters. Every control byte (C0, DEL, and C1 where the charset
// has them), a broken UTF-8 sequence and a character code page 437 lacks
// are \xNN. What the sysop typed is code page 437.
class Cp437ShownText : public ShownText {
 public:
  size_t Show(const uint8_t* bytes, size_t length, Charset charset, TextSink* out) override;
  Charset HostCharset() override { return Charset::kCp437; }
  bool Store(const uint8_t* typed, size_t length, Charset charset, uint8_t* out, size_t capacity,
             size_t* stored) override;
};

class HandleOut : public TextSink {
 public:
  explicit HandleOut(uint16_t handle) : handle_(handle) {}
  // The text with each '\n' as CR LF, a call for every 128 bytes.
  void Write(const char* text, size_t length) override;

 private:
  uint16_t handle_;
};

// Another program's deny-write open shows only under SHARE: without it DOS
// keeps no sharing modes and nothing can be told.
class DosWriteLocks : public WriteLocks {
 public:
  bool BeingWritten(const char* name) override;
};

}  // namespace phoneidx

#endif
