#pragma once
// FIFF is read big-endian and MAT-files are written little-endian; these are
// the only places that know the byte orders.
#include <cstdint>
#include <cstring>

namespace quorvel {

inline uint16_t LoadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t LoadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline uint64_t LoadBE64(const uint8_t* p) {
  return (uint64_t{LoadBE32(p)} << 32) | LoadBE32(p + 4);
}
inline float LoadBEFloat(const uint8_t* p) {
  uint32_t bits = LoadBE32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

inline void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreLEDouble(uint8_t* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  StoreLE64(p, bits);
}

// Reverses the byte order of count values of width bytes each (2, 4 or 8),
// from src (big-endian) to dst (little-endian). dst may be src (in place);
// other overlaps are not allowed.
void SwapBlock(uint8_t* dst, const uint8_t* src, size_t count, unsigned width);

}  // namespace quorvel
