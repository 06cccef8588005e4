#pragma once
// A buffer of a few megabytes for bulk copies, in huge pages where the
// system offers them: its first touch then costs a fault or two instead of
// one per 4 KB page. Its bytes are not initialised.
#include <cstddef>
#include <cstdint>

namespace quorvel {

class TLargeBuffer {
 public:
  explicit TLargeBuffer(size_t bytes);
  ~TLargeBuffer();
  TLargeBuffer(const TLargeBuffer&) = delete;
  TLargeBuffer& operator=(const TLargeBuffer&) = delete;

  uint8_t* Data() { return FData; }
  size_t Size() const { return FSize; }

 private:
  uint8_t* FData;
  size_t FSize;
};

}  // namespace quorvel
