/*
 * Writes a grey image as an uncompressed 24-bit BMP. BmpFileBytes checks the sides and gives the
 * size word, and WriteGreyBmp fills the 54-byte header. It then walks the rows from the bottom up,
 * asking the callback for at most 16384 pixels at a time, expanding each grey byte into three
 * equal bytes and ending each row with zero padding. TBmpOut gathers the bytes and passes them to
 * the sink in pieces of about 64 KiB. Its Flush has to run before Commit so the last partial piece
 * reaches the file.
 */
#include "formats/bmp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/endian.h"
#include "platform/error.h"

namespace quorvel {

namespace {

constexpr uint16_t kBitsPerPixel = 24;
constexpr uint64_t kBytesPerPixel = 3;
// The largest file size the format's 32-bit size word can state.
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFull;
// Pixels asked for at a time, and the bytes gathered before each write.
constexpr size_t kPiecePixels = 16 * 1024;
constexpr size_t kOutBytes = 64 * 1024;

// Collects the file's bytes and writes them in large pieces.
class TBmpOut {
 public:
  explicit TBmpOut(TOutputSink& sink) : FSink(sink) { FBytes.reserve(kOutBytes); }

  void Put(const uint8_t* src, size_t n) {
    FBytes.insert(FBytes.end(), src, src + n);
    // A piece may pass kOutBytes by up to one Put's bytes; it is written whole.
    if (FBytes.size() >= kOutBytes) Flush();
  }
  void Flush() {
    if (!FBytes.empty()) FSink.Write(FBytes.data(), FBytes.size());
    FBytes.clear();
  }

 private:
  TOutputSink& FSink;
  std::vector<uint8_t> FBytes;
};

}  // namespace

// Three bytes per pixel rounded up to a multiple of 4: width 5 gives 15, rounded to 16; width 4
// gives 12, kept; a negative width counts as 0.
uint64_t BmpRowBytes(int32_t width) { return (uint64_t(std::max(width, 0)) * kBytesPerPixel + 3) / 4 * 4; }

std::optional<uint32_t> BmpFileBytes(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  // In 64 bits, so the largest width times a large height cannot wrap before the comparison.
  const uint64_t bytes = kBmpPixelOffset + BmpRowBytes(width) * uint64_t(height);
  if (bytes > kMaxFileBytes) return std::nullopt;
  return static_cast<uint32_t>(bytes);
}

void WriteGreyBmp(TOutputSink& sink, const std::string& path, int32_t width, int32_t height, const TGreyRows& rows) {
  const std::optional<uint32_t> file_bytes = BmpFileBytes(width, height);
  if (!file_bytes) {
    throw TFormatError("cannot write " + path + ": an image of " + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels cannot be stored as a BMP file");
  }
  const uint64_t row_bytes = BmpRowBytes(width);

  uint8_t header[kBmpPixelOffset] = {};
  header[0] = 'B';
  header[1] = 'M';
  StoreLE32(header + 2, *file_bytes);
  StoreLE32(header + 10, kBmpPixelOffset);
  uint8_t* info = header + kBmpFileHeaderBytes;
  StoreLE32(info + 0, kBmpInfoHeaderBytes);
  StoreLE32(info + 4, static_cast<uint32_t>(width));
  StoreLE32(info + 8, static_cast<uint32_t>(height));  // positive: rows stored bottom-up
  StoreLE16(info + 12, 1);                              // planes
  StoreLE16(info + 14, kBitsPerPixel);
  StoreLE32(info + 16, 0);                              // no compression
  // The pixel data's size, padding included, which fits 32 bits because the whole file does.
  StoreLE32(info + 20, static_cast<uint32_t>(row_bytes * uint64_t(height)));
  // Resolution and palette words stay 0: unspecified, no palette.

  TOutputScope scope(sink, path);
  TBmpOut out(sink);
  out.Put(header, sizeof header);
  // Both buffers are capped at one piece, so a width of a million pixels still uses 16384 grey
  // bytes.
  std::vector<uint8_t> grey(std::min<size_t>(static_cast<size_t>(width), kPiecePixels));
  std::vector<uint8_t> pixels(grey.size() * kBytesPerPixel);
  const uint8_t padding[4] = {};
  // E.g. width 5: 16 - 15 = 1 padding byte per row.
  const auto pad = static_cast<size_t>(row_bytes - uint64_t(width) * kBytesPerPixel);
  // The file holds rows bottom-up, so the callback's rows run from height - 1 down to 0, the top
  // row last.
  for (int32_t row = height - 1; row >= 0; --row) {
    for (int64_t first = 0; first < width;) {
      const auto n = static_cast<size_t>(std::min<int64_t>(width - first, static_cast<int64_t>(grey.size())));
      rows(row, first, n, grey.data());
      // Each grey level fills blue, green and red alike.
      for (size_t c = 0; c < n; ++c) std::memset(&pixels[c * kBytesPerPixel], grey[c], kBytesPerPixel);
      out.Put(pixels.data(), n * kBytesPerPixel);
      first += static_cast<int64_t>(n);
    }
    out.Put(padding, pad);
  }
  out.Flush();
  scope.Commit();
}

}  // namespace quorvel
