// ElementBytes is what the writer really writes: for every class and rank,
// short and long names, empty and odd-sized data, the size computed is the
// size found in the file, and libmatio reads each element as declared.
#include "matfile/mat_element.h"

#include <gtest/gtest.h>
#include <matio.h>

#include <string>
#include <vector>

#include "matfile/mat_writer.h"
#include "support/mat_fixtures.h"
#include "support/mat_reader.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TBytes;

// One variable to write and check. Cells holds the texts as the reader returns them and is used
// only for the Cell class; Form picks how the writer stores them.
struct TElement {
  TMatClass Class;
  TMatDims Dims;
  std::string Name;
  std::vector<std::string> Cells;  // the texts of a cell array, as the writer stores them
  TMatWriter::TCellText Form = TMatWriter::TCellText::Whole;
};

// Name lengths 1, 8, 9, 16 and 63: padded to 8, exactly 8, just past it, a multiple of 8 that
// needs no zero padding, and the longest name accepted.
const std::string kNames[] = {"x", "ChInform", "slice2MRI", "HeadToMriMatrix1", std::string(63, 'n')};

// 5 numeric classes × 9 shapes × 5 names, then 6 text lengths × 5 names, then 4 cell sets × 5
// names × 2 forms: 295 elements, all written into one file.
std::vector<TElement> EveryClassAndRank() {
  const TMatDims shapes[] = {{1, 1}, {3, 5}, {0, 4}, {7, 0}, {2, 3, 3}, {1, 1, 1}, {5, 3, 2}, {0, 2, 2}, {3, 1, 7}};
  std::vector<TElement> elements;
  for (const TMatClass cls : {TMatClass::Double, TMatClass::Single, TMatClass::Int16, TMatClass::Int32,
                              TMatClass::UInt8}) {
    for (const TMatDims& dims : shapes) {
      for (const std::string& name : kNames) elements.push_back({cls, dims, name, {}});
    }
  }
  // As UTF-16 these take 0, 2, 6, 8, 10 and 200 bytes: no data, padded, exact, padded again, and a
  // larger multiple of 8.
  for (const int32_t length : {0, 1, 3, 4, 5, 100}) {
    for (const std::string& name : kNames) elements.push_back({TMatClass::Char, {1, length}, name, {}});
  }
  const std::vector<std::vector<std::string>> cell_sets = {{}, {""}, {"a"}, {"abc", "MEG 011345", "EEG 001"}};
  for (const auto& cells : cell_sets) {
    for (const std::string& name : kNames) {
      const auto n = static_cast<int32_t>(cells.size());
      elements.push_back({TMatClass::Cell, {1, n}, name, cells, TMatWriter::TCellText::Whole});
      std::vector<std::string> eight;
      // Eight-character cells are listed as the reader returns them, padded with blanks or cut. So
      // "abc" is "abc     " and "MEG 011345" is "MEG 0113".
      for (const std::string& cell : cells) eight.push_back((cell + "        ").substr(0, 8));
      elements.push_back({TMatClass::Cell, {1, n}, name, eight, TMatWriter::TCellText::EightCharacters});
    }
  }
  return elements;
}

// Each cell is sized as an unnamed text element, and the total is handed to ElementBytes as the
// contents of the cell array.
uint64_t ExpectedBytes(const TElement& e) {
  if (e.Class != TMatClass::Cell) return ElementBytes(e.Class, e.Dims, e.Name);
  uint64_t cells = 0;
  for (const std::string& cell : e.Cells) cells += TextElementBytes("", cell);
  return ElementBytes(TMatClass::Cell, e.Dims, e.Name, cells);
}

void Write(TMatWriter& writer, const TElement& e) {
  switch (e.Class) {
    case TMatClass::Char: writer.WriteText(e.Name, std::string(static_cast<size_t>(e.Dims.Columns), 'a')); break;
    case TMatClass::Cell: writer.WriteTextCells(e.Name, e.Cells, e.Form); break;
    default: test::WriteArray(writer, e.Class, e.Name, e.Dims, std::vector<double>(e.Dims.Count(), 1)); break;
  }
}

uint32_t Le32(const TBytes& b, uint64_t at) {
  return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 | uint32_t{b.at(at + 3)} << 24;
}

std::string Describe(const TElement& e) {
  return "class " + std::to_string(static_cast<int>(e.Class)) + ", " + std::to_string(e.Dims.Rows) + "x" +
         std::to_string(e.Dims.Columns) + "x" + std::to_string(e.Dims.Pages) + ", name of " +
         std::to_string(e.Name.size()) + ", " + std::to_string(e.Cells.size()) + " cells";
}

int MatioClass(TMatClass cls) {
  switch (cls) {
    case TMatClass::Cell: return MAT_C_CELL;
    case TMatClass::Char: return MAT_C_CHAR;
    case TMatClass::Double: return MAT_C_DOUBLE;
    case TMatClass::Single: return MAT_C_SINGLE;
    case TMatClass::Int16: return MAT_C_INT16;
    case TMatClass::Int32: return MAT_C_INT32;
    case TMatClass::UInt8: return MAT_C_UINT8;
  }
  return MAT_C_EMPTY;
}

TEST(MatElementBytes, AgreeWithTheFileForEveryClassAndRank) {
  const std::vector<TElement> elements = EveryClassAndRank();
  test::TTempDir dir;
  const std::string path = dir.File("every.mat");
  {
    TMatWriter writer;
    TMatFileScope file(writer, path);
    for (const TElement& e : elements) Write(writer, e);
    file.Commit();
  }

  // Each element's tag: an array, with the byte count ElementBytes gives.
  const TBytes bytes = test::ReadFileBytes(path);
  // Elements begin after the 128-byte header. Each one is checked at its tag, then skipped by its
  // computed size.
  uint64_t at = 128;
  for (const TElement& e : elements) {
    const uint64_t expected = ExpectedBytes(e);
    ASSERT_LE(at + 8, bytes.size()) << Describe(e);
    ASSERT_EQ(Le32(bytes, at), 14u) << Describe(e);
    // The tag's size word counts the bytes after the tag's own 8, so it is the element size less
    // 8.
    ASSERT_EQ(Le32(bytes, at + 4), expected - 8) << Describe(e);
    // Every element ends on an 8-byte boundary, so the next tag follows at once.
    ASSERT_EQ(expected % 8, 0u) << Describe(e);
    at += expected;
  }
  // The computed sizes cover the whole file, with nothing left after the last element.
  EXPECT_EQ(at, bytes.size());

  const std::vector<test::TMatVar> vars = test::ReadMatFile(path);
  ASSERT_EQ(vars.size(), elements.size());
  for (size_t i = 0; i < vars.size(); ++i) {
    const TElement& e = elements[i];
    // Names shorter than kPaddedNameLength come back padded with '_' to 8 characters, so "x" reads
    // as "x_______". Longer names come back whole.
    const std::string name = e.Name.size() < kPaddedNameLength ? e.Name + std::string(8 - e.Name.size(), '_') : e.Name;
    EXPECT_EQ(vars[i].Name, name) << Describe(e);
    EXPECT_EQ(vars[i].ClassType, MatioClass(e.Class)) << Describe(e);
    std::vector<size_t> dims = {size_t(e.Dims.Rows), size_t(e.Dims.Columns)};
    // A third dimension is expected only for rank-3 shapes.
    if (e.Dims.Rank() == 3) dims.push_back(size_t(e.Dims.Pages));
    EXPECT_EQ(vars[i].Dims, dims) << Describe(e);
    if (e.Class == TMatClass::Cell) {
      EXPECT_EQ(vars[i].Cells, e.Cells) << Describe(e);
    }
  }
}

}  // namespace
}  // namespace quorvel
