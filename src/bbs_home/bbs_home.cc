#include "bbs_home/bbs_home.h"

namespace phoneidx {
namespace {

// A DOS command line is at most 127 bytes; other hosts get more room, and a
// first argument longer than a home directory can hold is marked too long.
const size_t kMaxTail = 1024;

void HomeFromVariable(Environment& environment, const char* name, BbsHome* home) {
  char value[kMaxBbsHome];
  size_t length = environment.Variable(name, value, sizeof value);
  SetHome(home, value, length);
}

}  // namespace

size_t FirstArgument(const char* tail, size_t tail_length, char* out, size_t capacity, size_t* end) {
  size_t at = 0;
  while (at < tail_length && static_cast<unsigned char>(tail[at]) <= 0x20) ++at;
  size_t length = 0;
  while (at < tail_length && static_cast<unsigned char>(tail[at]) > 0x20) {
    if (length < capacity) out[length] = tail[at];
    ++length;
    ++at;
  }
  if (end) *end = at;
  return length;
}

void SetHome(BbsHome* home, const char* value, size_t full_length) {
  home->too_long = full_length > kMaxBbsHome;
  home->length = home->too_long ? kMaxBbsHome : full_length;
  for (size_t k = 0; k < home->length; ++k) home->text[k] = value[k];
  home->text[home->length] = '\0';
}

void HomeFromEnvironment(Environment& environment, BbsHome* home) {
  HomeFromVariable(environment, "PROBOARD", home);
  home->source = home->length ? HomeSource::kProboard : HomeSource::kNone;
  if (home->length == 0) {
    HomeFromVariable(environment, "PB", home);
    if (home->length) home->source = HomeSource::kPb;
  }

  char tail[kMaxTail];
  size_t tail_length = environment.CommandTail(tail, sizeof tail);
  const bool cut = tail_length > sizeof tail;
  if (cut) tail_length = sizeof tail;
  char argument[kMaxBbsHome];
  size_t end = 0;
  size_t length = FirstArgument(tail, tail_length, argument, sizeof argument, &end);
  // A command line longer than the room for it may have lost the end of its
  // first argument (or all of it, after many blanks): refused as too long
  // rather than taken cut, which would name another folder.
  if (cut && end == tail_length) {
    SetHome(home, "", 0);
    home->too_long = true;
    home->source = HomeSource::kArgument;
    return;
  }
  if (length > 0) {
    SetHome(home, argument, length);
    home->source = HomeSource::kArgument;
  }
}

void CloseHome(BbsHome* home) {
  if (home->length > 0 && home->text[home->length - 1] == '\\') return;
  // A 255-character value still gets its backslash: the buffer has room, and
  // leaving it off would join the file name onto the directory's last name.
  home->text[home->length++] = '\\';
  home->text[home->length] = '\0';
}

}  // namespace phoneidx
