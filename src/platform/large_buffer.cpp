/*
 * Takes the buffer from aligned_alloc at a 2 MiB boundary, its size rounded up to whole 2 MiB,
 * advises huge pages, and frees it on destruction.
 */
#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace quorvel {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Up to the next 2 MiB multiple: 3 MiB gives 4 MiB.
size_t Rounded(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

TLargeBuffer::TLargeBuffer(size_t bytes) : FSize(bytes) {
  void* p = std::aligned_alloc(kHugePage, Rounded(bytes));
  if (p == nullptr) throw std::bad_alloc();
  madvise(p, Rounded(bytes), MADV_HUGEPAGE);
  FData = static_cast<uint8_t*>(p);
}

TLargeBuffer::~TLargeBuffer() { std::free(FData); }

}  // namespace quorvel
