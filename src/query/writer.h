// Answers and messages as they are written: through a small buffer, with
// blanks held back until something follows them, so that no line ends in
// blanks. Bytes from the BBS's files go through the host's ShownText.
#ifndef PHONEIDX_QUERY_WRITER_H
#define PHONEIDX_QUERY_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include "roles/dos_error.h"
#include "roles/shown_text.h"

namespace phoneidx {

class Writer : public TextSink {
 public:
  Writer(TextSink& sink, ShownText& shown) : sink_(sink), shown_(shown) {}
  ~Writer() { Flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Write(const char* text, size_t length) override;
  void Put(char c);
  Writer& Text(const char* text);
  Writer& Decimal(uint64_t value);
  Writer& Hex8(uint32_t value);
  void Blanks(size_t count) { blanks_ += count; }
  // Bytes of the files (or of a name made from them) in `charset`.
  Writer& Shown(const uint8_t* bytes, size_t length, Charset charset);
  Writer& Shown(const char* text, Charset charset);
  // What the sysop typed, or a name made from it, in the host's own text.
  Writer& Typed(const char* text) { return Shown(text, shown_.HostCharset()); }
  // "file not found (error 2)"
  Writer& Error(DosError error);
  void EndLine();
  void Flush();

  ShownText& shown() { return shown_; }

 private:
  void Raw(char c);

  TextSink& sink_;
  ShownText& shown_;
  char buffer_[256];
  size_t used_ = 0;
  size_t blanks_ = 0;
};

size_t TextLength(const char* text);
size_t DecimalWidth(uint64_t value);

}  // namespace phoneidx

#endif
