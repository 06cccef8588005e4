#include "platform/endian.h"

#include <bit>

static_assert(std::endian::native == std::endian::little, "MAT output assumes a little-endian host");

namespace quorvel {

void SwapBlock(uint8_t* dst, const uint8_t* src, size_t count, unsigned width) {
  switch (width) {
    case 2:
      for (size_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, src + 2 * i, 2);
        v = static_cast<uint16_t>((v << 8) | (v >> 8));
        std::memcpy(dst + 2 * i, &v, 2);
      }
      break;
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
