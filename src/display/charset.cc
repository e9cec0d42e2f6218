#include "display/charset.h"

namespace phoneidx {
namespace {

// Code page 437 from 80h up; below it is ASCII.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// C0, DEL and C1: the code points a terminal acts on instead of showing.
bool IsControl(uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

void Escape(uint8_t byte, std::string& out) {
  const char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

void PutUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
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

bool CharsetNamed(const std::string& name, Charset* charset) {
  if (name == "cp437") *charset = Charset::kCp437;
  else if (name == "latin1") *charset = Charset::kLatin1;
  else if (name == "utf-8" || name == "utf8") *charset = Charset::kUtf8;
  else if (name == "raw") *charset = Charset::kRaw;
  else return false;
  return true;
}

Decoded DecodeUtf8(const uint8_t* bytes, size_t length, size_t at) {
  const uint8_t lead = bytes[at];
  if (lead < 0x80) return Decoded{lead, 1};
  size_t more;
  uint32_t code, least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, code = lead & 0x07u, least = 0x10000;
  } else {
    return Decoded{0, 0};
  }
  if (at + more >= length) return Decoded{0, 0};  // cut short
  for (size_t k = 1; k <= more; ++k) {
    if ((bytes[at + k] & 0xC0) != 0x80) return Decoded{0, 0};
    code = code << 6 | (bytes[at + k] & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return Decoded{0, 0};
  return Decoded{code, more + 1};
}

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
    const uint32_t code = charset == Charset::kCp437 && b >= 0x80 ? kCp437High[b - 0x80] : b;
    if (IsControl(code)) Escape(b, out);
    else if (charset == Charset::kRaw) out += static_cast<char>(b);
    else PutUtf8(code, out);
  }
  return out;
}

std::string Stored(const std::string& utf8, Charset charset) {
  if (charset == Charset::kUtf8 || charset == Charset::kRaw) return utf8;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  std::string out;
  size_t at = 0;
  while (at < utf8.size()) {
    Decoded d = DecodeUtf8(bytes, utf8.size(), at);
    if (d.length == 0) {  // not UTF-8: taken as the file's own bytes
      out += static_cast<char>(bytes[at++]);
      continue;
    }
    at += d.length;
    char byte = '?';
    if (d.code < 0x80 || (charset == Charset::kLatin1 && d.code < 0x100)) {
      byte = static_cast<char>(d.code);
    } else if (charset == Charset::kCp437) {
      for (size_t k = 0; k < 128; ++k)
        if (kCp437High[k] == d.code) byte = static_cast<char>(0x80 + k);
    }
    out += byte;
  }
  return out;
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
