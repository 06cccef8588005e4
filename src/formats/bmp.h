#pragma once
// Uncompressed 24-bit BMP files: a 14-byte file header, a 40-byte information
// header, then the rows from the bottom row up, each padded with zeros to a
// multiple of 4 bytes, every pixel as blue, green, red.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/output_file.h"

namespace quorvel {

inline constexpr uint32_t kBmpFileHeaderBytes = 14;
inline constexpr uint32_t kBmpInfoHeaderBytes = 40;
inline constexpr uint32_t kBmpPixelOffset = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;

// The bytes of one row of a 24-bit image width pixels wide, padding included.
uint64_t BmpRowBytes(int32_t width);
// The size of the whole file of a width x height 24-bit image; none when a
// side is not positive or the size does not fit the format's 32-bit size word.
std::optional<uint32_t> BmpFileBytes(int32_t width, int32_t height);

// Hands out the grey levels of row `row` (0 is the top row), columns
// first .. first + n - 1, into dst.
using TGreyRows = std::function<void(int32_t row, int64_t first, size_t n, uint8_t* dst)>;

// Writes a width x height grey image (red, green and blue of a pixel all
// equal to its grey level) to path through sink, so that the file appears
// only when complete. The rows are asked for in pieces: no buffer grows with
// the image. Throws TFormatError, naming path, for a size BmpFileBytes refuses.
void WriteGreyBmp(TOutputSink& sink, const std::string& path, int32_t width, int32_t height, const TGreyRows& rows);

}  // namespace quorvel
