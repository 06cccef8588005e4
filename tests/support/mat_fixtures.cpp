/*
 * Helpers for the MAT writer's tests: writing a numeric array value by value, reading a whole file
 * into bytes, and splitting a recorded list of write sizes at a byte boundary.
 */
#include "support/mat_fixtures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "matfile/mat_array.h"

namespace quorvel::test {

void WriteArray(TMatWriter& writer, TMatClass cls, const std::string& name, const TMatDims& dims,
                const std::vector<double>& values) {
  // Each value is converted to the array's class before it is put, so 1.7 written as Int16 becomes
  // 1.
  TMatArray array(writer, cls, name, dims);
  for (const double v : values) {
    switch (cls) {
      case TMatClass::Double: array.PutDouble(v); break;
      case TMatClass::Single: array.PutSingle(static_cast<float>(v)); break;
      case TMatClass::Int16: array.PutInt16(static_cast<int16_t>(v)); break;
      case TMatClass::Int32: array.PutInt32(static_cast<int32_t>(v)); break;
      case TMatClass::UInt8: array.PutUInt8(static_cast<uint8_t>(v)); break;
      case TMatClass::Cell:
      case TMatClass::Char: throw std::logic_error("WriteArray writes numeric arrays only");
    }
  }
  array.Finish();
}

TBytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<size_t> WritesAfter(const std::vector<size_t>& writes, size_t bytes) {
  size_t done = 0;
  for (size_t i = 0; i < writes.size(); ++i) {
    // With writes {128, 8, 40}, bytes 136 gives {40}. Bytes 130 falls inside a write and gives an
    // empty list, as does the total of 176.
    if (done == bytes) return std::vector<size_t>(writes.begin() + static_cast<std::ptrdiff_t>(i), writes.end());
    done += writes[i];
  }
  return {};
}

}  // namespace quorvel::test
