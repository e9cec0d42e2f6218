// The few routines a compiler may call on its own, for a target with no C
// library at all.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(to);
  const uint8_t* s = static_cast<const uint8_t*>(from);
  while (n--) *d++ = *s++;
  return to;
}

void* memmove(void* to, const void* from, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(to);
  const uint8_t* s = static_cast<const uint8_t*>(from);
  if (d < s) {
    while (n--) *d++ = *s++;
  } else {
    while (n--) d[n] = s[n];
  }
  return to;
}

void* memset(void* to, int value, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(to);
  while (n--) *d++ = static_cast<uint8_t>(value);
  return to;
}

int memcmp(const void* a, const void* b, size_t n) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (; n; --n, ++x, ++y)
    if (*x != *y) return *x < *y ? -1 : 1;
  return 0;
}

size_t strlen(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// 64-bit division, for file sizes: shift and subtract, as the sizes DOS
// gives are small and this is rare.
uint64_t __udivdi3(uint64_t n, uint64_t d) {
  if (d == 0) return 0;
  uint64_t q = 0, r = 0;
  for (int bit = 63; bit >= 0; --bit) {
    r = r << 1 | ((n >> bit) & 1);
    if (r >= d) {
      r -= d;
      q |= uint64_t(1) << bit;
    }
  }
  return q;
}

// A pure virtual function is never called; the vtables still name this.
void __cxa_pure_virtual() {
  asm volatile("movw $0x4cff, %%ax\n\tint $0x21" : : : "ax");
}

}  // extern "C"

// Named by the deleting destructors of classes with a virtual destructor;
// nothing is ever allocated here, so nothing is ever freed.
void operator delete(void*) noexcept {}
void operator delete(void*, size_t) noexcept {}
