// Arrays of any size through the writer's buffer: the blocks written, the
// count check, and what an independent reader makes of the result.
#include "matfile/mat_array.h"

#include <gtest/gtest.h>
#include <matio.h>

#include <memory>
#include <vector>

#include "platform/error.h"
#include "support/expect_throw.h"
#include "support/mat_fixtures.h"
#include "support/mat_reader.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TRecordingOutput;
using test::TTempDir;
using test::WritesAfter;

// The bytes before the values in these tests: the 128-byte file header, then 64 bytes of element
// start. These are an 8-byte tag, 16 of flags, 16 for two dimensions, 16 for an 8-character name
// and an 8-byte data tag. WritesAfter is given this offset so that only the writes of values and
// padding are compared.
constexpr size_t kHeaderAndElementStart = 128 + 64;

// Two full buffers and three values more, in every class: the values go out
// in blocks of exactly the buffer's size, then the rest, then the padding.
TEST(MatArray, ValuesGoOutInBlocksOfExactlyTheBuffersSize) {
  // One row per class, giving its bytes per value and the class libmatio should report when it
  // reads the file back.
  const struct {
    TMatClass Class;
    unsigned Width;
    int MatioClass;
  } classes[] = {{TMatClass::Double, 8, MAT_C_DOUBLE},
                 {TMatClass::Single, 4, MAT_C_SINGLE},
                 {TMatClass::Int16, 2, MAT_C_INT16},
                 {TMatClass::Int32, 4, MAT_C_INT32},
                 {TMatClass::UInt8, 1, MAT_C_UINT8}};
  for (const auto& c : classes) {
    TTempDir dir;
    std::vector<size_t> writes;
    TMatWriter writer(std::make_unique<TRecordingOutput>(writes));
    // Exactly two buffers of values, plus three. For Double, 2 * kBufferBytes / 8 values fill both
    // buffers, and 3 more make a 24-byte tail. The expected list below relies on kBufferBytes
    // being a multiple of every width.
    const auto count = static_cast<int32_t>(2 * TMatWriter::kBufferBytes / c.Width + 3);
    std::vector<double> values(static_cast<size_t>(count));
    // The values cycle through 0..100, which every class here holds exactly, so the doubles read
    // back compare equal to the ones written.
    for (size_t k = 0; k < values.size(); ++k) values[k] = static_cast<double>(k % 101);
    {
      // The inner block ends the file scope, so the file is complete before ReadMatFile opens it.
      TMatFileScope file(writer, dir.File("big.mat"));
      test::WriteArray(writer, c.Class, "raw_data", {.Rows = 1, .Columns = count}, values);
      file.Commit();
    }
    // Two writes of a full buffer each, then the 3-value tail. A tail that is not a multiple of 8
    // gets a padding write: UInt8 writes 3 then 5, Int16 writes 6 then 2, and Single and Int32
    // write 12 then 4. Double's 24 bytes need none.
    std::vector<size_t> expected = {TMatWriter::kBufferBytes, TMatWriter::kBufferBytes, 3 * c.Width};
    // PaddingFor gives zero for a length already on an 8-byte boundary, and then no write is
    // added.
    if (const size_t padding = PaddingFor(3 * c.Width)) expected.push_back(padding);
    EXPECT_EQ(WritesAfter(writes, kHeaderAndElementStart), expected) << c.Width;

    const std::vector<test::TMatVar> vars = test::ReadMatFile(dir.File("big.mat"));
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0].ClassType, c.MatioClass);
    EXPECT_EQ(vars[0].Dims, (std::vector<size_t>{1, size_t(count)}));
    EXPECT_TRUE(vars[0].Values == values) << c.Width;
  }
}

// Values handed over in a block follow those put before them and precede
// those put after.
TEST(MatArray, WrittenBlocksKeepTheirPlaceAmongPutValues) {
  TTempDir dir;
  std::vector<size_t> writes;
  TMatWriter writer(std::make_unique<TRecordingOutput>(writes));
  {
    TMatFileScope file(writer, dir.File("mixed.mat"));
    TMatArray array(writer, TMatClass::Int16, "raw_data", {.Rows = 1, .Columns = 7});
    array.PutInt16(1);
    array.PutInt16(-2);
    const uint8_t block[] = {3, 0, 0xFC, 0xFF, 0x00, 0x80};  // 3, -4, -32768
    array.WriteValues(block, sizeof block);
    // Seven values were declared, two were put and three came in the block, so two remain.
    EXPECT_EQ(array.Remaining(), 2);
    array.PutInt16(6);
    array.PutInt16(7);
    array.Finish();
    file.Commit();
  }
  // The two put values go out as one 4-byte write before the 6-byte block, so pending put values
  // are flushed ahead of a block. The last two make 4 bytes, and the 14 value bytes get 2 bytes of
  // padding.
  EXPECT_EQ(WritesAfter(writes, kHeaderAndElementStart), (std::vector<size_t>{4, 6, 4, 2}));
  const std::vector<test::TMatVar> vars = test::ReadMatFile(dir.File("mixed.mat"));
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].Values, (std::vector<double>{1, -2, 3, -4, -32768, 6, 7}));
}

// Each array padded to 8 bytes, or the next would be misread.
TEST(MatArray, ClassesShapesAndPaddingReadBackThroughLibmatio) {
  // Each row holds what is written and what libmatio should report back. The rows cover odd byte
  // counts that need padding, three dimensions, the extremes of Int32 and UInt8, and an empty 1x0
  // array.
  const struct {
    TMatClass Class;
    const char* Name;
    TMatDims Dims;
    std::vector<double> Values;
    int MatioClass;
    std::vector<size_t> MatioDims;
  } arrays[] = {
      {TMatClass::Int16, "odd16", {3, 1}, {-1, 2, -32768}, MAT_C_INT16, {3, 1}},  // 6 bytes, padded to 8
      {TMatClass::UInt8, "Volume3D", {2, 3, 2}, {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211},
       MAT_C_UINT8, {2, 3, 2}},  // 12 bytes, padded to 16
      {TMatClass::Single, "single", {1, 1}, {0.25}, MAT_C_SINGLE, {1, 1}},
      {TMatClass::Int32, "int32s", {1, 3}, {-2147483648.0, 0, 2147483647}, MAT_C_INT32, {1, 3}},
      {TMatClass::UInt8, "mask", {1, 5}, {0, 1, 127, 128, 255}, MAT_C_UINT8, {1, 5}},
      {TMatClass::Double, "BadChanl", {1, 0}, {}, MAT_C_DOUBLE, {1, 0}},
      {TMatClass::Double, "slice2MRI", {1, 2, 3}, {1, 2, 3, 4, 5, 6.5}, MAT_C_DOUBLE, {1, 2, 3}},
      {TMatClass::Single, "after", {1, 1}, {-8}, MAT_C_SINGLE, {1, 1}},
  };
  TTempDir dir;
  TMatWriter writer;
  {
    TMatFileScope file(writer, dir.File("kinds.mat"));
    // All the arrays go into one file, so an element left unpadded would shift every tag after it.
    for (const auto& a : arrays) test::WriteArray(writer, a.Class, a.Name, a.Dims, a.Values);
    file.Commit();
  }
  const std::vector<test::TMatVar> vars = test::ReadMatFile(dir.File("kinds.mat"));
  ASSERT_EQ(vars.size(), std::size(arrays)) << test::VarNames(vars);
  for (size_t i = 0; i < vars.size(); ++i) {
    EXPECT_EQ(vars[i].ClassType, arrays[i].MatioClass) << arrays[i].Name;
    EXPECT_EQ(vars[i].Dims, arrays[i].MatioDims) << arrays[i].Name;
    EXPECT_EQ(vars[i].Values, arrays[i].Values) << arrays[i].Name;
  }
}

// A declared size that the data do not fill would make the file unreadable:
// it is refused, naming the variable and the file, and the file is dropped.
TEST(MatArray, ValuesThatDoNotMatchTheDeclaredCountAreRefused) {
  const struct {
    const char* Label;
    int Put;
    size_t BlockValues;
    int64_t Written;
  } cases[] = {{"fewer put", 3, 0, 3}, {"more put", 5, 0, 5}, {"more in a block", 1, 4, 5}};
  for (const auto& c : cases) {
    TTempDir dir;
    TMatWriter writer;
    {
      TMatFileScope file(writer, dir.File("short.mat"));
      TMatArray matrix(writer, TMatClass::Double, "ChInform", {.Rows = 2, .Columns = 2});
      for (int k = 0; k < c.Put; ++k) matrix.PutDouble(k);
      // Eight bytes per Double value. Cases without a block leave it empty, and the call is
      // skipped.
      const std::vector<uint8_t> block(8 * c.BlockValues, 0);
      if (!block.empty()) matrix.WriteValues(block.data(), block.size());
      // Extra puts and blocks are accepted as they come. The count is checked only in Finish, so
      // the message gives the total written.
      EXPECT_THROW_MSG(matrix.Finish(), TError,
                       "cannot write variable ChInform to " + dir.File("short.mat") + ": " +
                           std::to_string(c.Written) + " values written where 4 were declared");
    }
    // The scope ended without Commit, and the folder is empty afterwards.
    EXPECT_EQ(test::ListFolder(dir.Path()), "") << c.Label;
  }
}

TEST(MatArray, TextAndCellClassesAreNotNumericArrays) {
  TTempDir dir;
  TMatWriter writer;
  TMatFileScope file(writer, dir.File("x.mat"));
  // Char and Cell are refused by the TMatArray constructor itself, before any value is put.
  for (const TMatClass cls : {TMatClass::Char, TMatClass::Cell}) {
    EXPECT_THROW_MSG(TMatArray(writer, cls, "ChanName", {.Rows = 1, .Columns = 1}), TError,
                     "cannot write variable ChanName: a numeric array was asked for another class");
  }
}

}  // namespace
}  // namespace quorvel
