/*
 * Checks that SwapBlock reverses the byte order of each value for widths 2, 4 and 8 and every
 * count from 0 to 40, and that it writes nothing past the destination.
 */
#include "platform/endian.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

TEST(SwapBlock, ReversesEveryValueWhateverTheCount) {
  for (const unsigned width : {2u, 4u, 8u}) {
    // Counts that reach the 32-byte, 16-byte, 8-byte and single-value steps.
    for (size_t count = 0; count <= 40; ++count) {
      std::vector<uint8_t> src(count * width);
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 + 1);
      std::vector<uint8_t> expected(src.size());
      for (size_t v = 0; v < count; ++v) {
        for (unsigned b = 0; b < width; ++b) expected[v * width + b] = src[v * width + width - 1 - b];
      }
      // One guard byte of 0xEE beyond the count × width swapped bytes shows any write past the
      // end.
      std::vector<uint8_t> dst(src.size() + 1, 0xEE);
      SwapBlock(dst.data(), src.data(), count, width);
      EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.end() - 1), expected) << width << " x " << count;
      EXPECT_EQ(dst.back(), 0xEE) << "wrote past " << width << " x " << count;
    }
  }
}

}  // namespace
}  // namespace quorvel
