// Arrays of any size through MatBuffer: the block sizes written, the count
// check, and what an independent reader makes of the result.
#include "matfile/mat_array.h"

#include <gtest/gtest.h>
#include <matio.h>

#include <memory>
#include <vector>

#include "platform/error.h"
#include "support/expect_throw.h"
#include "support/mat_reader.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::TTempDir;

// A real output file that also records the size of every write.
class TRecordingOutput : public TOutputSink {
 public:
  explicit TRecordingOutput(std::vector<size_t>& writes) : FWrites(writes) {}
  void Create(const std::string& path) override { FFile.Create(path); }
  void Write(const void* src, size_t n) override {
    FWrites.push_back(n);
    FFile.Write(src, n);
  }
  void Commit() override { FFile.Commit(); }
  void Abort() noexcept override { FFile.Abort(); }
  bool IsOpen() const override { return FFile.IsOpen(); }
  const std::string& Path() const override { return FFile.Path(); }

 private:
  TOutputFile FFile;
  std::vector<size_t>& FWrites;
};

TEST(MatArray, DoublesGoOutInBlocksOfExactlyTheBuffersSize) {
  TTempDir dir;
  std::vector<size_t> writes;
  TForm2 form2;
  form2.SetOutputSink(std::make_unique<TRecordingOutput>(writes));
  TMatFileScope file(form2, dir.File("big.mat"));
  TMatArray matrix(form2, TMatClass::Double, "PtntlMtx", 800, 500);  // 400,000 values
  for (int k = 0; k < 400000; ++k) matrix.PutDouble(k);
  matrix.Finish();
  file.Commit();
  EXPECT_EQ(writes, (std::vector<size_t>{128, 64, 3000000, 200000}));
  const test::TMatVar var = test::ReadMatFile(dir.File("big.mat")).at(0);
  EXPECT_EQ(var.Dims, (std::vector<size_t>{500, 800}));
  EXPECT_EQ(var.Values[399999], 399999.0);
}

TEST(MatArray, ClassesShapesAndPaddingReadBackThroughLibmatio) {
  TTempDir dir;
  TForm2 form2;
  TMatFileScope file(form2, dir.File("kinds.mat"));
  TMatArray int16s(form2, TMatClass::Int16, "odd16", 3, 1);  // 6 bytes, padded to 8
  for (int16_t v : {-1, 2, -32768}) int16s.PutInt16(v);
  int16s.Finish();
  TMatArray volume(form2, TMatClass::UInt8, "Volume3D", 2, 3, 2);  // 12 bytes, padded to 16
  for (int v = 0; v < 12; ++v) volume.PutUInt8(static_cast<uint8_t>(200 + v));
  volume.Finish();
  TMatArray singles(form2, TMatClass::Single, "single", 1, 1);
  singles.PutSingle(0.25f);
  singles.Finish();
  file.Commit();

  const std::vector<test::TMatVar> vars = test::ReadMatFile(dir.File("kinds.mat"));
  ASSERT_EQ(vars.size(), 3u);
  EXPECT_EQ(vars[0].ClassType, MAT_C_INT16);
  EXPECT_EQ(vars[0].Values, (std::vector<double>{-1, 2, -32768}));
  EXPECT_EQ(vars[1].ClassType, MAT_C_UINT8);
  EXPECT_EQ(vars[1].Dims, (std::vector<size_t>{3, 2, 2}));
  EXPECT_EQ(vars[1].Values.back(), 211.0);
  EXPECT_EQ(vars[2].ClassType, MAT_C_SINGLE);
  EXPECT_EQ(vars[2].Values, std::vector<double>{0.25});
}

// A declared size that the data do not fill would make the file unreadable:
// it is refused, naming the variable and the file, and the file is dropped.
TEST(MatArray, ValuesThatDoNotMatchTheDeclaredCountAreRefused) {
  TTempDir dir;
  for (const int values : {3, 5}) {
    TForm2 form2;
    {
      TMatFileScope file(form2, dir.File("short.mat"));
      TMatArray matrix(form2, TMatClass::Double, "ChInform", 2, 2);
      for (int k = 0; k < values; ++k) matrix.PutDouble(k);
      EXPECT_THROW_MSG(matrix.Finish(), TError,
                       "cannot write variable ChInform to " + dir.File("short.mat") + ": " +
                           std::to_string(values) + " values written where 4 were declared");
    }
    EXPECT_EQ(test::ListFolder(dir.Path()), "");
  }
}

TEST(MatArray, NegativeDimensionIsRefusedNamingVariableAndFile) {
  TTempDir dir;
  TForm2 form2;
  TMatFileScope file(form2, dir.File("neg.mat"));
  EXPECT_THROW_MSG(TMatArray(form2, TMatClass::Double, "BadChanl", -1, 1), TFormatError,
                   "cannot write variable BadChanl to " + dir.File("neg.mat") + ": a dimension is negative");
}

}  // namespace
}  // namespace quorvel
