#pragma once
// The layout of one MAT-file element, computed in one place from its class,
// its dimensions and its name: every size the writer puts into a file and
// every size a conversion plans with comes from here.
#include <cstdint>
#include <string>

namespace quorvel {

// The classes of arrays we write.
enum class TMatClass { Cell, Char, Double, Single, Int16, Int32, UInt8 };

// An array's dimensions in the order of the file: rows, then columns, then
// pages; Pages 0 makes a 2-D array.
struct TMatDims {
  int32_t Rows = 0;
  int32_t Columns = 0;
  int32_t Pages = 0;

  // How many values the array holds (0 when a dimension is not positive).
  uint64_t Count() const;
  int Rank() const { return Pages > 0 ? 3 : 2; }
};

// The longest variable name readers accept.
inline constexpr size_t kMaxMatNameLength = 63;
// The length a short name is padded to with "_": names of up to this many
// characters take exactly this many bytes.
inline constexpr size_t kPaddedNameLength = 8;

// The class as MATLAB's class() names it: "double", "uint8", "cell", ...
const char* ClassName(TMatClass cls);

// Bytes per value of a class (a char is a 16-bit code unit; a cell holds
// elements, not values).
unsigned ValueWidth(TMatClass cls);

// The bytes of one element, its 8-byte tag included: the array flags, the
// dimensions, the name (none for an element of a cell array) and the data
// (for a cell array: cellBytes, the bytes of its elements).
uint64_t ElementBytes(TMatClass cls, const TMatDims& dims, const std::string& name, uint64_t cellBytes = 0);
// The bytes of values of an array, before the padding to 8.
uint64_t DataBytes(TMatClass cls, const TMatDims& dims);
// The zero bytes that complete n bytes to a multiple of 8.
inline uint64_t PaddingFor(uint64_t n) { return (8 - n % 8) % 8; }

// The elements of text: a 1 x length char array, named or a cell's.
uint64_t TextElementBytes(const std::string& name, const std::string& text);

}  // namespace quorvel
