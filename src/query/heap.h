// Heap order over a plain array, for the fixed tables of dups: a max-heap
// by `before` (its first element is the one that comes last), and a sort
// into `before`'s order in place, neither taking memory.
#ifndef PHONEIDX_QUERY_HEAP_H
#define PHONEIDX_QUERY_HEAP_H

#include <stddef.h>

namespace phoneidx {

template <typename T, typename Before>
void SiftDown(T* items, size_t count, size_t at, Before before) {
  for (;;) {
    size_t latest = at;
    const size_t left = 2 * at + 1, right = left + 1;
    if (left < count && before(items[latest], items[left])) latest = left;
    if (right < count && before(items[latest], items[right])) latest = right;
    if (latest == at) return;
    T held = items[at];
    items[at] = items[latest];
    items[latest] = held;
    at = latest;
  }
}

// Adds `item` as element `count` of the heap.
template <typename T, typename Before>
void PushHeap(T* items, size_t count, const T& item, Before before) {
  size_t at = count;
  items[at] = item;
  while (at > 0 && before(items[(at - 1) / 2], items[at])) {
    T held = items[at];
    items[at] = items[(at - 1) / 2];
    items[(at - 1) / 2] = held;
    at = (at - 1) / 2;
  }
}

// A heap of `count` items into `before`'s order.
template <typename T, typename Before>
void SortHeap(T* items, size_t count, Before before) {
  for (size_t end = count; end > 1; --end) {
    T held = items[0];
    items[0] = items[end - 1];
    items[end - 1] = held;
    SiftDown(items, end - 1, 0, before);
  }
}

template <typename T, typename Before>
void HeapSort(T* items, size_t count, Before before) {
  for (size_t at = count / 2; at > 0; --at) SiftDown(items, count, at - 1, before);
  SortHeap(items, count, before);
}

}  // namespace phoneidx

#endif
