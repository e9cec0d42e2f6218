// The query tool's text on POSIX and Windows: the BBS's bytes decoded by
// their charset and shown as UTF-8 (a Windows console gets its own code page
// from the stream below), what the sysop typed taken as UTF-8.
#ifndef PHONEIDX_HOSTS_COMMON_UTF8_SHOWN_TEXT_H
#define PHONEIDX_HOSTS_COMMON_UTF8_SHOWN_TEXT_H

#include <ostream>

#include "roles/shown_text.h"

namespace phoneidx {

class Utf8ShownText : public ShownText {
 public:
  size_t Show(const uint8_t* bytes, size_t length, Charset charset, TextSink* out) override;
  Charset HostCharset() override { return Charset::kUtf8; }
  bool Store(const uint8_t* typed, size_t length, Charset charset, uint8_t* out, size_t capacity,
             size_t* stored) override;
};

// Text to a C++ stream; false once a write failed.
class StreamTextSink : public TextSink {
 public:
  explicit StreamTextSink(std::ostream& stream) : stream_(stream) {}
  void Write(const char* text, size_t length) override { stream_.write(text, static_cast<std::streamsize>(length)); }

 private:
  std::ostream& stream_;
};

}  // namespace phoneidx

#endif
