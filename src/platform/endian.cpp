#include "platform/endian.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "MAT output assumes a little-endian host");

namespace quorvel {

namespace {

#if defined(__SSE2__)
// Sixteen bytes at a time: swap the bytes of each 16-bit lane, then, for
// wider values, reverse the order of the 16-bit lanes within each value.
template <unsigned Width>
size_t SwapBlockSse2(uint8_t* dst, const uint8_t* src, size_t bytes) {
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    if constexpr (Width == 4) {
      v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
    } else if constexpr (Width == 8) {
      v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
  }
  return i;
}
#else
template <unsigned Width>
size_t SwapBlockSse2(uint8_t*, const uint8_t*, size_t) {
  return 0;
}
#endif

}  // namespace

// Raw data passes through here sample by sample: the bulk goes sixteen bytes
// at a time where the processor allows, the rest eight bytes at a time.
void SwapBlock(uint8_t* dst, const uint8_t* src, size_t count, unsigned width) {
  const size_t bytes = count * width;
  size_t i = 0;
  switch (width) {
    case 2:
      i = SwapBlockSse2<2>(dst, src, bytes);
      for (; i + 8 <= bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, src + i, 8);
        v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
        std::memcpy(dst + i, &v, 8);
      }
      for (; i < bytes; i += 2) {
        const uint8_t high = src[i];
        dst[i] = src[i + 1];
        dst[i + 1] = high;
      }
      break;
    case 4:
      i = SwapBlockSse2<4>(dst, src, bytes);
      for (; i + 8 <= bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, src + i, 8);
        v = __builtin_bswap64(v);
        v = (v << 32) | (v >> 32);
        std::memcpy(dst + i, &v, 8);
      }
      for (; i < bytes; i += 4) {
        uint32_t v;
        std::memcpy(&v, src + i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(dst + i, &v, 4);
      }
      break;
    case 8:
      i = SwapBlockSse2<8>(dst, src, bytes);
      for (; i < bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, src + i, 8);
        v = __builtin_bswap64(v);
        std::memcpy(dst + i, &v, 8);
      }
      break;
    default:
      std::memcpy(dst, src, bytes);
  }
}

}  // namespace quorvel
