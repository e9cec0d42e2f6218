#include "display/charset.h"

#include "text/code_page.h"

namespace phoneidx {
namespace {

bool IsControl(uint32_t code) { return IsControlCode(code); }

void Escape(uint8_t byte, std::string& out) {
  const char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

void PutUtf8(uint32_t code, std::string& out) {
  uint8_t bytes[4];
  out.append(reinterpret_cast<const char*>(bytes), EncodeUtf8(code, bytes));
}

struct Range {
  uint32_t first, last;
};

bool InRanges(uint32_t code, const Range* ranges, size_t count) {
  for (size_t k = 0; k < count; ++k)
    if (code >= ranges[k].first && code <= ranges[k].last) return true;
  return false;
}

// The common combining blocks and the wide blocks; enough for names, and the
// same on every host (wcwidth differs by host and locale, and Windows has none).
const Range kZeroWidth[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
                            {0x064B, 0x065F}, {0x200B, 0x200F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
                            {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}};
const Range kWide[] = {{0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
                       {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
                       {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
                       {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}};

}  // namespace

std::string Shown(const uint8_t* bytes, size_t length, Charset charset) {
  std::string out;
  size_t at = 0;
  while (at < length) {
    const uint8_t b = bytes[at];
    if (charset == Charset::kUtf8) {
      Decoded d = DecodeUtf8(bytes, length, at);
      if (d.length == 0 || IsControl(d.code)) {
        // Each byte of a control or of a broken sequence by itself.
        const size_t n = d.length ? d.length : 1;
        for (size_t k = 0; k < n; ++k) Escape(bytes[at + k], out);
        at += n;
      } else {
        out.append(reinterpret_cast<const char*>(bytes + at), d.length);
        at += d.length;
      }
      continue;
    }
    ++at;
    // The C1 range is a control only where the charset maps bytes 80h to 9Fh
    // onto it; code page 437 has letters there.
    const uint32_t code = charset == Charset::kCp437 ? Cp437Code(b) : b;
    if (IsControl(code)) Escape(b, out);
    else if (charset == Charset::kRaw) out += static_cast<char>(b);
    else PutUtf8(code, out);
  }
  return out;
}

bool Stored(const std::string& utf8, Charset charset, std::string* out) {
  out->clear();
  if (charset == Charset::kUtf8 || charset == Charset::kRaw) {
    *out = utf8;
    return true;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  size_t at = 0;
  while (at < utf8.size()) {
    Decoded d = DecodeUtf8(bytes, utf8.size(), at);
    if (d.length == 0) {  // not UTF-8: taken as the file's own bytes
      *out += static_cast<char>(bytes[at++]);
      continue;
    }
    at += d.length;
    uint8_t byte;
    if (charset == Charset::kLatin1 ? d.code < 0x100 : Cp437ByteOf(d.code, &byte)) {
      *out += static_cast<char>(charset == Charset::kLatin1 ? d.code : byte);
    } else {
      return false;
    }
  }
  return true;
}

size_t Columns(const std::string& utf8) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  size_t columns = 0, at = 0;
  while (at < utf8.size()) {
    Decoded d = DecodeUtf8(bytes, utf8.size(), at);
    if (d.length == 0) {  // raw bytes of another code page: one column each
      ++columns;
      ++at;
      continue;
    }
    at += d.length;
    if (InRanges(d.code, kZeroWidth, sizeof kZeroWidth / sizeof kZeroWidth[0])) continue;
    columns += InRanges(d.code, kWide, sizeof kWide / sizeof kWide[0]) ? 2 : 1;
  }
  return columns;
}

}  // namespace phoneidx
