// Text for the query tool's answers: where it goes, and how the bytes of
// the BBS's files are shown on this host. The answers themselves are the
// same everywhere; a host differs only in its text (UTF-8 on POSIX and
// Windows, code page 437 on the DOS screen) and in where it writes.
#ifndef PHONEIDX_ROLES_SHOWN_TEXT_H
#define PHONEIDX_ROLES_SHOWN_TEXT_H

#include <stddef.h>
#include <stdint.h>

namespace phoneidx {

// How the names and phones in USERS.BBS are stored.
enum class Charset { kCp437, kLatin1, kUtf8, kRaw };

// Standard output or standard error. Lines end in '\n'; a host whose lines
// end otherwise turns it into its own line end.
class TextSink {
 public:
  virtual void Write(const char* text, size_t length) = 0;
  // Told once, before the answer, whether it is CSV (whose bytes are the
  // same on every host) or a table (in the host's own line ends).
  virtual void AnswerIsCsv(bool csv) { (void)csv; }
  // Everything written is out; false when some of it could not be.
  virtual bool Flushed() { return true; }

 protected:
  ~TextSink() {}
};

class ShownText {
 public:
  // `bytes` stored in `charset`, as this host shows them, every byte that
  // could drive a terminal written as \xNN: into `out` (none: only
  // measured). Returns the screen columns they take.
  virtual size_t Show(const uint8_t* bytes, size_t length, Charset charset, TextSink* out) = 0;
  // The charset of this host's own text: its command line and file names.
  virtual Charset HostCharset() = 0;
  // Text typed on this host's command line as `charset` stores it, into at
  // most `capacity` bytes; false when a character has no byte there (it can
  // match nothing) or it does not fit.
  virtual bool Store(const uint8_t* typed, size_t length, Charset charset, uint8_t* out, size_t capacity,
                     size_t* stored) = 0;

 protected:
  ~ShownText() {}
};

// Whether another program holds a file open for writing (a run of phoneidx
// writing PHONE.IDX). False when it cannot be told.
class WriteLocks {
 public:
  virtual bool BeingWritten(const char* name) = 0;

 protected:
  ~WriteLocks() {}
};

}  // namespace phoneidx

#endif
