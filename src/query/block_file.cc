/*
 * Serves elements from a buffered block and refills it from the element asked for, so reading
 * upward costs one refill a block. Attach must come before At, and a pointer from At holds until
 * the next refill. The file position is tracked in elements, which lets sequential reading skip
 * the seek.
 */
#include "query/block_file.h"

namespace phoneidx {

void BlockFile::Attach(HostFile* file, uint64_t count) {
  file_ = file;
  count_ = count;
  first_ = held_ = 0;
  position_ = ~uint64_t{0};  // unknown: the first read seeks
}

DosError BlockFile::MoveTo(uint64_t position) {
  const uint64_t kFarthestSeek = 0xFFFFFFFFu;  // the role's seek takes 32 bits
  const uint64_t first = position < kFarthestSeek ? position : kFarthestSeek;
  DosError error = files_.Seek(file_, static_cast<uint32_t>(first));
  const size_t room = capacity_ * size_;
  // Reads forward over the rest with the block buffer as scrap space; At has set held_ to 0 by
  // then, so no overwritten element can be served.
  for (uint64_t left = position - first; !error && left > 0;) {
    size_t want = left < room ? static_cast<size_t>(left) : room, got = 0;
    error = files_.Read(file_, buffer_, want, &got);
    if (!error && got == 0) error = kShortRead;
    left -= got;
  }
  return error;
}

const uint8_t* BlockFile::At(uint64_t k, DosError* error) {
  *error = 0;
  if (k >= first_ && k - first_ < held_) return buffer_ + (k - first_) * size_;
  held_ = 0;
  if (position_ != k) {
    if ((*error = MoveTo(start_ + k * size_))) return nullptr;
  }
  position_ = k;
  first_ = k;
  const uint64_t left = count_ - k;
  const size_t want = (left < capacity_ ? static_cast<size_t>(left) : capacity_) * size_;
  size_t have = 0;
  while (have < want) {
    size_t got = 0;
    if ((*error = files_.Read(file_, buffer_ + have, want - have, &got))) {
      position_ = ~uint64_t{0};
      return nullptr;
    }
    if (got == 0) break;
    have += got;
  }
  // A partial tail is not counted: 30 bytes of 12-byte elements give 2.
  held_ = have / size_;
  position_ = k + held_;
  if (have % size_) position_ = ~uint64_t{0};  // a part of an element was read
  if (held_ == 0) {
    *error = kShortRead;
    return nullptr;
  }
  return buffer_;
}

}  // namespace phoneidx
