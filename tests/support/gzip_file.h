#pragma once
// gzip-compressed copies of test inputs, made by zlib (not by the code under
// test), a piece at a time.
#include <string>

namespace quorvel::test {

// Writes from's bytes gzip-compressed to to; fails the test when it cannot.
void GzipFile(const std::string& from, const std::string& to, int level = 1);

}  // namespace quorvel::test
