#include "platform/endian.h"

#include <bit>

static_assert(std::endian::native == std::endian::little, "MAT output assumes a little-endian host");

namespace quorvel {

void SwapBlock(uint8_t* dst, const uint8_t* src, size_t count, unsigned width) {
  switch (width) {
    case 2: {
      // Four samples at a time: swap the bytes inside each 16-bit lane.
      size_t i = 0;
      for (; i + 4 <= count; i += 4) {
        uint64_t v;
        std::memcpy(&v, src + 2 * i, 8);
        v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
        std::memcpy(dst + 2 * i, &v, 8);
      }
      for (; i < count; ++i) {
        dst[2 * i] = src[2 * i + 1];
        dst[2 * i + 1] = src[2 * i];
      }
      break;
    }
    case 4:
      for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, src + 4 * i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(dst + 4 * i, &v, 4);
      }
      break;
    case 8:
      for (size_t i = 0; i < count; ++i) {
        uint64_t v;
        std::memcpy(&v, src + 8 * i, 8);
        v = __builtin_bswap64(v);
        std::memcpy(dst + 8 * i, &v, 8);
      }
      break;
    default:
      std::memcpy(dst, src, count * width);
  }
}

}  // namespace quorvel
