/*
 * Carries UTF-8 text to a Windows console and brings the command line in as UTF-8, with UTF-16 as
 * the step between both ways. A stream given a console buffer gathers bytes until a newline or a
 * flush, then converts and writes them together. The caller owns that buffer while the stream only
 * points to it, so it must be kept for as long as the stream is to write there.
 */
#include "hosts/win32/console_text.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <stdio.h>

#include <vector>

namespace phoneidx {
namespace {

// The first call only measures and the second fills. Since the length is passed, n counts no
// ending zero. Empty text returns early because MultiByteToWideChar fails on a length of 0.
std::wstring Wide(const std::string& text, UINT code_page) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

// Whole lines (or whatever is flushed) of UTF-8, converted and written.
class CodePageBuf : public std::streambuf {
 public:
  CodePageBuf(HANDLE console, std::ostream& stream) : console_(console), stream_(stream), old_(stream.rdbuf()) {}
  // The stream outlives this buffer (it is flushed again at exit): it gets
  // its own back.
  ~CodePageBuf() override {
    sync();
    stream_.rdbuf(old_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    pending_ += static_cast<char>(c);
    if (c == '\n') sync();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    // A newline anywhere sends all that is held, the part after it included: "ab\ncd" goes out
    // whole.
    if (pending_.find('\n') != std::string::npos) sync();
    return n;
  }
  int sync() override {
    if (pending_.empty()) return 0;
    std::wstring wide = Wide(pending_, CP_UTF8);
    // Cleared before the write, so text that fails to go out is dropped rather than sent again.
    pending_.clear();
    std::wstring lines;
    for (wchar_t w : wide) {
      // WriteFile is given the line ends ready made: "a\nb" grows from 3 characters to 4.
      if (w == L'\n') lines += L'\r';
      lines += w;
    }
    // Asked at each flush, so a code page changed during the run is followed.
    const UINT code_page = GetConsoleOutputCP();
    int n = WideCharToMultiByte(code_page, 0, lines.data(), static_cast<int>(lines.size()), nullptr, 0, nullptr,
                                nullptr);
    std::vector<char> bytes(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0)
      WideCharToMultiByte(code_page, 0, lines.data(), static_cast<int>(lines.size()), bytes.data(), n, nullptr,
                          nullptr);
    DWORD done = 0;
    if (!bytes.empty() && !WriteFile(console_, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr))
      return -1;
    return 0;
  }

 private:
  HANDLE console_;
  std::ostream& stream_;
  std::streambuf* old_;
  std::string pending_;
};

}  // namespace

std::unique_ptr<std::streambuf> ConsoleCodePage(std::ostream& stream, DWORD which) {
  HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return nullptr;
  std::unique_ptr<std::streambuf> buf(new CodePageBuf(h, stream));
  stream.rdbuf(buf.get());
  return buf;
}

void StdoutLineEnds(bool binary) {
  // What is already buffered goes out under the old mode before the new one applies.
  fflush(stdout);
  _setmode(_fileno(stdout), binary ? _O_BINARY : _O_TEXT);
}

std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int k = 1; k < count; ++k) {
    const int length = lstrlenW(wide[k]);
    int n = WideCharToMultiByte(CP_UTF8, 0, wide[k], length, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[k], length, &arg[0], n, nullptr, nullptr);
    args.push_back(arg);
  }
  // The pointers and their strings are one block, so a single call frees them.
  LocalFree(wide);
  return args;
}

}  // namespace phoneidx
