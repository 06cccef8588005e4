#pragma once
// MAT-file Level 5 data types and array classes.
#include <cstdint>

namespace quorvel::mi {
inline constexpr int32_t Int8 = 1;
inline constexpr int32_t UInt8 = 2;
inline constexpr int32_t Int16 = 3;
inline constexpr int32_t UInt16 = 4;
inline constexpr int32_t Int32 = 5;
inline constexpr int32_t UInt32 = 6;
inline constexpr int32_t Single = 7;
inline constexpr int32_t Double = 9;
inline constexpr int32_t Matrix = 14;
inline constexpr int32_t Compressed = 15;
}  // namespace quorvel::mi

namespace quorvel::mx {
inline constexpr int32_t Cell = 1;
inline constexpr int32_t Char = 4;
inline constexpr int32_t Double = 6;
inline constexpr int32_t Single = 7;
inline constexpr int32_t Int8 = 8;
inline constexpr int32_t UInt8 = 9;
inline constexpr int32_t Int16 = 10;
inline constexpr int32_t UInt16 = 11;
inline constexpr int32_t Int32 = 12;
inline constexpr int32_t UInt32 = 13;
inline constexpr int32_t Int64 = 14;
inline constexpr int32_t UInt64 = 15;

// The first array-flags word holds the class in its low byte and flag bits
// above it.
inline constexpr int32_t ClassMask = 0xFF;
inline constexpr int32_t LogicalFlag = 0x0200;
inline constexpr int32_t GlobalFlag = 0x0400;
inline constexpr int32_t ComplexFlag = 0x0800;
}  // namespace quorvel::mx
