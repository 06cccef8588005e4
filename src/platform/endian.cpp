#include "platform/endian.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Thirty-two bytes at a time on processors with AVX2, chosen when the
// program runs: a byte shuffle that reverses each value within its lane.
template <unsigned Width>
__attribute__((target("avx2"))) size_t SwapBlockAvx2(uint8_t* dst, const uint8_t* src, size_t bytes) {
  alignas(32) uint8_t order[32];
  for (unsigned k = 0; k < 32; ++k) order[k] = static_cast<uint8_t>((k % 16) / Width * Width + Width - 1 - k % Width);
  const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(order));
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(v, shuffle));
  }
  return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

template <unsigned Width>
size_t SwapBlockWide(uint8_t* dst, const uint8_t* src, size_t bytes) {
  const size_t i = kHasAvx2 ? SwapBlockAvx2<Width>(dst, src, bytes) : 0;
  return i + SwapBlockSse2<Width>(dst + i, src + i, bytes - i);
}
#else
template <unsigned Width>
size_t SwapBlockWide(uint8_t* dst, const uint8_t* src, size_t bytes) {
  return SwapBlockSse2<Width>(dst, src, bytes);
}
#endif

}  // namespace

// Raw data passes through here sample by sample: the bulk goes thirty-two or
// sixteen bytes at a time where the processor allows, the rest eight bytes at
// a time.
void SwapBlock(uint8_t* dst, const uint8_t* src, size_t count, unsigned width) {
  const size_t bytes = count * width;
  size_t i = 0;
  switch (width) {
    case 2:
      i = SwapBlockWide<2>(dst, src, bytes);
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
      i = SwapBlockWide<4>(dst, src, bytes);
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
      i = SwapBlockWide<8>(dst, src, bytes);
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
