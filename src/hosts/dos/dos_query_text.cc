/*
 * Carries text between its stored charset and code page 437, one character code at a time, and
 * sends output to a DOS handle in chunks. Showing replaces what the screen cannot hold with
 * escapes, while storing refuses it. The sharing probe stands apart and uses DOS calls alone.
 */
#include "hosts/dos/dos_query_text.h"

#include "hosts/dos/dos_host.h"
#include "text/code_page.h"

namespace phoneidx {
namespace {

size_t Escape(const uint8_t* bytes, size_t length, TextSink* out) {
  const char kHex[] = "0123456789ABCDEF";
  for (size_t k = 0; k < length; ++k) {
    const char text[4] = {'\\', 'x', kHex[bytes[k] >> 4], kHex[bytes[k] & 0xF]};
    if (out) out->Write(text, 4);
  }
  return 4 * length;
}

}  // namespace

size_t Cp437ShownText::Show(const uint8_t* bytes, size_t length, Charset charset, TextSink* out) {
  size_t columns = 0;
  for (size_t at = 0; at < length;) {
    uint32_t code = bytes[at];
    size_t n = 1;
    if (charset == Charset::kUtf8) {
      const Decoded d = DecodeUtf8(bytes, length, at);
      code = d.code;
      n = d.length ? d.length : 1;
      // Code 0 counts as a control, so the bad byte is escaped and decoding resumes at the next
      // one.
      if (d.length == 0) code = 0;  // shown escaped
    } else if (charset != Charset::kLatin1) {
      code = Cp437Code(bytes[at]);
    }
    uint8_t byte;
    if (IsControlCode(code) || !Cp437ByteOf(code, &byte)) {
      // Each byte of the character takes four columns: a two-byte one adds 8.
      columns += Escape(bytes + at, n, out);
    } else {
      if (out) out->Write(reinterpret_cast<const char*>(&byte), 1);
      ++columns;
    }
    at += n;
  }
  return columns;
}

bool Cp437ShownText::Store(const uint8_t* typed, size_t length, Charset charset, uint8_t* out, size_t capacity,
                           size_t* stored) {
  size_t n = 0;
  for (size_t k = 0; k < length; ++k) {
    const uint32_t code = Cp437Code(typed[k]);
    uint8_t bytes[4];
    size_t count = 1;
    bytes[0] = typed[k];
    if (charset == Charset::kUtf8) {
      count = EncodeUtf8(code, bytes);
    } else if (charset == Charset::kLatin1) {
      // Typed 82h is U+00E9 and is stored as E9h; C4h is U+2500, which Latin-1 lacks. On failure
      // out may already hold earlier characters.
      if (code > 0xFF) return false;
      bytes[0] = static_cast<uint8_t>(code);
    }
    if (n + count > capacity) return false;
    for (size_t b = 0; b < count; ++b) out[n++] = bytes[b];
  }
  *stored = n;
  return true;
}

void HandleOut::Write(const char* text, size_t length) {
  char chunk[128];
  size_t used = 0;
  for (size_t k = 0; k <= length; ++k) {
    // A '\n' needs two bytes, so the chunk goes out at 127 or 128. The extra pass at k == length
    // sends the rest without reading text[k].
    if (k == length || used + 2 > sizeof chunk) {
      dos::Regs r = DosRegs(0x4000, handle_, static_cast<uint16_t>(used), dos::Offset(chunk));
      if (used) DosCall(r);
      used = 0;
      if (k == length) break;
    }
    if (text[k] == '\n') chunk[used++] = '\r';
    chunk[used++] = text[k];
  }
}

bool DosWriteLocks::BeingWritten(const char* name) {
  dos::Regs r = DosRegs(0x3D20, 0, 0, dos::Offset(name));  // read only, deny write
  if (DosCall(r) == 0) {
    dos::Regs close = DosRegs(0x3E00, r.ax);
    DosCall(close);
    return false;
  }
  // Access denied is a sharing violation only when DOS says so (a folder
  // of that name is denied too).
  dos::Regs why = DosRegs(0x5900);
  // This must directly follow the failed open, since another DOS call could replace the error it
  // asks about.
  DosCall(why);
  return why.ax == 0x20;
}

}  // namespace phoneidx
