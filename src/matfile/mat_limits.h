#pragma once
// What one MAT variable can hold: its dimensions and its element's size are
// signed 32-bit words.
#include <cstdint>
#include <limits>

namespace quorvel {

// The most rows or columns a dimension word can give.
inline constexpr int64_t kMaxMatDimension = std::numeric_limits<int32_t>::max();
// The most data bytes of a 2-D numeric array: an element's size word counts
// the bytes after its 8-byte tag, and such an element spends 56 of them
// before its data.
inline constexpr int64_t kMaxMatMatrixDataBytes = std::numeric_limits<int32_t>::max() - 56;

}  // namespace quorvel
