/*
 * Computes the byte sizes of MAT elements. An element is its 8-byte tag, 16 bytes of array flags,
 * a dimensions subelement, a name subelement and a data subelement, each padded to a multiple of
 * 8. ElementBytes sums these parts with NameBytes, Padded and DataBytes. TextElementBytes applies
 * ElementBytes to a 1 x length char array.
 */
#include "matfile/mat_element.h"

namespace quorvel {

namespace {

constexpr uint64_t kTagBytes = 8;        // a data element's type and byte count
constexpr uint64_t kArrayFlagsBytes = 16;

uint64_t Padded(uint64_t n) { return n + PaddingFor(n); }

uint64_t NameBytes(const std::string& name) {
  // An empty name gives only its tag.
  if (name.empty()) return kTagBytes;
  // A name of 1 to 8 characters takes 16 bytes. A 10-character name takes 8 + 16 = 24.
  if (name.size() <= kPaddedNameLength) return kTagBytes + kPaddedNameLength;
  return kTagBytes + Padded(name.size());
}

}  // namespace

uint64_t TMatDims::Count() const {
  // Rows 2, Columns 3, Pages 0 gives a 2-D array of 6 values; Pages 4 gives 24. A negative page
  // count gives 0.
  if (Rows <= 0 || Columns <= 0 || Pages < 0 || (Rank() == 3 && Pages <= 0)) return 0;
  // The product is taken in 64 bits, so int32 dimensions cannot overflow it.
  const uint64_t area = uint64_t(Rows) * uint64_t(Columns);
  return Rank() == 3 ? area * uint64_t(Pages) : area;
}

const char* ClassName(TMatClass cls) {
  switch (cls) {
    case TMatClass::Cell: return "cell";
    case TMatClass::Char: return "char";
    case TMatClass::Double: return "double";
    case TMatClass::Single: return "single";
    case TMatClass::Int16: return "int16";
    case TMatClass::Int32: return "int32";
    case TMatClass::UInt8: return "uint8";
  }
  return "";
}

unsigned ValueWidth(TMatClass cls) {
  switch (cls) {
    case TMatClass::Double: return 8;
    case TMatClass::Single:
    case TMatClass::Int32: return 4;
    case TMatClass::Int16:
    case TMatClass::Char: return 2;
    case TMatClass::UInt8: return 1;
    case TMatClass::Cell: return 0;
  }
  return 0;
}

uint64_t DataBytes(TMatClass cls, const TMatDims& dims) { return dims.Count() * ValueWidth(cls); }

uint64_t ElementBytes(TMatClass cls, const TMatDims& dims, const std::string& name, uint64_t cellBytes) {
  // Each dimension word is 4 bytes. A 2-D array takes 8 + 8 = 16 bytes; a 3-D array takes 8 + 16 =
  // 24.
  const uint64_t dimension_bytes = kTagBytes + Padded(4 * uint64_t(dims.Rank()));
  // For example, a 2 x 3 double named "x": 48 data bytes give 56, and the whole element is 8 + 16
  // + 16 + 16 + 56 = 112.
  const uint64_t data = cls == TMatClass::Cell ? cellBytes : kTagBytes + Padded(DataBytes(cls, dims));
  return kTagBytes + kArrayFlagsBytes + dimension_bytes + NameBytes(name) + data;
}

uint64_t TextElementBytes(const std::string& name, const std::string& text) {
  return ElementBytes(TMatClass::Char, {.Rows = 1, .Columns = static_cast<int32_t>(text.size())}, name);
}

}  // namespace quorvel
