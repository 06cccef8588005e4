/*
 * Copies a file through zlib's gzip writer in 1 MiB pieces. The current test fails through gtest
 * assertions when a file cannot be opened or a piece is not written whole.
 */
#include "support/gzip_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <vector>

namespace quorvel::test {

void GzipFile(const std::string& from, const std::string& to, int level) {
  std::ifstream in(from, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << from;
  // The mode string carries the level, for example "wb1".
  gzFile out = gzopen(to.c_str(), ("wb" + std::to_string(level)).c_str());
  ASSERT_NE(out, nullptr) << "cannot create " << to;
  std::vector<char> piece(1 << 20);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto n = static_cast<unsigned>(in.gcount());
    if (n > 0) {
      ASSERT_EQ(gzwrite(out, piece.data(), n), static_cast<int>(n)) << to;
    }
  }
  ASSERT_EQ(gzclose(out), Z_OK) << to;
}

}  // namespace quorvel::test
