/*
 * Checks the dipole file reader. A file must be a whole number of 196-byte records, listing prints
 * one line of scaled values per record, and conversion writes all records as one 13-row matrix
 * named binaryDP into a MAT-file beside the input. Each test builds records byte by byte and
 * writes them into a temporary folder. It then runs the list or convert command of TFileCommands
 * through a scripted window, checks the window log and reads the MAT-file back. The file has to be
 * on disk before either command runs, since both are given only its path.
 */
#include "formats/dipole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "app/core/commands.h"
#include "platform/error.h"
#include "support/expect_throw.h"
#include "support/mat_reader.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::ReadMatFile;
using test::TScriptedWindow;
using test::TTempDir;

// Byte offsets of the fields in a 196-byte record.
enum : size_t {
  // Twelve 4-byte float fields. The report line and matrix column hold 13 values, because one
  // value between z and the moments comes from the moments.
  kBegin = 4, kEnd = 8, kX = 24, kY = 28, kZ = 32, kMx = 36, kMy = 40, kMz = 44,
  kGoodness = 48, kVolume = 180, kChi = 184, kProbability = 188
};

struct TField {
  size_t Offset;
  float Value;
};

// Every byte starts as 0xEE and each given value is stored most significant byte first. Every
// listed field not given is then zeroed, so unset fields read as 0.0 and only bytes outside the
// twelve fields keep the noise.
std::vector<uint8_t> Record(const std::vector<TField>& fields) {
  std::vector<uint8_t> r(TDipoleFile::kRecordSize, 0xEE);  // bytes not read hold noise
  for (const TField& f : fields) {
    uint32_t bits;
    std::memcpy(&bits, &f.Value, 4);
    // The shift runs from 24 for i = 0 down to 0 for i = 3, so the bits of 1.0f, 0x3F800000, are
    // stored as 3F 80 00 00.
    for (int i = 0; i < 4; ++i) r[f.Offset + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
  }
  for (size_t offset : {kBegin, kEnd, kX, kY, kZ, kMx, kMy, kMz, kGoodness, kVolume, kChi, kProbability}) {
    bool set = false;
    for (const TField& f : fields) set = set || f.Offset == offset;
    if (!set) std::memset(&r[offset], 0, 4);
  }
  return r;
}

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteWholeFile(path, bytes.data(), bytes.size());
}

// Members are built in declaration order, so Window and Writer exist before Output and Files are
// built from them.
struct TDipoleFixture : ::testing::Test {
  TTempDir Dir;
  TScriptedWindow Window;
  TMatWriter Writer;
  TWindowOutput Output{Window};
  TFileCommands Files{Output, Writer};

  // Writes the file and hands back its path.
  std::string Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, bytes);
    return path;
  }
};

// --- sizes: valid or not, lines reported, matrix written -------------------

struct TSizeCase {
  const char* Name;
  size_t Bytes;
  bool Valid;
  size_t Dipoles;
};

class DipoleSizes : public TDipoleFixture, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(DipoleSizes, CheckReportAndConversionFollowTheRecordCount) {
  const TSizeCase& c = GetParam();
  const std::string path = Dir.File("run.bdip");
  std::vector<uint8_t> bytes;
  // Writes one record per whole 196 bytes, each with its index as the begin time. The resize then
  // pads with zeros or cuts to the exact size, so 197 bytes become one record and one stray byte.
  for (size_t i = 0; i < c.Bytes / TDipoleFile::kRecordSize; ++i) {
    const auto r = Record({{kBegin, float(i)}});
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  bytes.resize(c.Bytes, 0);
  if (!c.Valid) {
    WriteFile(path, bytes);
    // The size is checked when the file object is built, before any command runs.
    EXPECT_THROW_MSG(TDipoleFile{path}, TRefusedError,
                     "not a dipole file: its size of " + std::to_string(c.Bytes) + " bytes is not a multiple of 196");
    return;
  }
  Put(path, bytes);
  Files.ListDipoles(path);
  EXPECT_EQ(Window.Log.size(), c.Dipoles);
  // Cleared so that the conversion's log is checked on its own.
  Window.Log.clear();

  Files.ConvertDipoles(path);
  // An empty file converts to nothing: no log line and no MAT-file, only the input left in the
  // folder.
  if (c.Dipoles == 0) {
    EXPECT_TRUE(Window.Log.empty());
    EXPECT_EQ(test::ListFolder(Dir.Path()), "run.bdip");
    return;
  }
  EXPECT_EQ(Window.Log, std::vector<std::string>{"<<<<<< saved >>>>>>"});
  const auto vars = ReadMatFile(Dir.File("run.mat"));
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].Name, "binaryDP");
  EXPECT_EQ(vars[0].Dims, (std::vector<size_t>{13, c.Dipoles}));
  // Values are column-major, so column i starts at 13 * i. Its first row is begin time i times
  // 1000, e.g. 1000.0 for the second record.
  for (size_t i = 0; i < c.Dipoles; ++i) EXPECT_EQ(vars[0].Values[13 * i], 1000.0 * i) << i;
}

// 392 bytes are two records, 200 are one record and 4 bytes over, and 197 are one record and 1
// byte over.
INSTANTIATE_TEST_SUITE_P(Sizes, DipoleSizes,
                         ::testing::Values(TSizeCase{"Empty", 0, true, 0},
                                           TSizeCase{"TwoRecords", 392, true, 2},
                                           TSizeCase{"NotAMultiple", 200, false, 0},
                                           TSizeCase{"OneRecordAndABit", 197, false, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- one record: report line and matrix column ---------------------------

// 1.49999999e-10: scaled in double precision it is 0.1499999985, held as a
// single 0.1500000060, so the report shows 0.2 only when it keeps the single.
const float kMomentAtRoundingEdge = FromBits(0x2f24ed3f);

// Times, positions, goodness, chi and probability are binary fractions a float holds exactly, so
// their checks use ==. The moments and volume are not exact, so later checks rebuild the expected
// double from the float.
std::vector<TField> SampleRecord() {
  return {{kBegin, 0.0625f}, {kEnd, 0.125f},     {kX, 0.0625f},       {kY, -0.015625f},
          {kZ, 0.5f},        {kMx, 3e-9f},       {kMy, 4e-9f},        {kMz, 0.0f},
          {kGoodness, 0.875f}, {kVolume, 2.5e-9f}, {kChi, 12.25f},    {kProbability, 0.5f}};
}

// Times and positions are multiplied by 1000 (0.0625 gives 62.5, -0.015625 gives -15.625, shown as
// -15.6), moments and volume by 1e9, and goodness by 100. Chi and probability stay as read. The
// 5.0 after z matches √(3² + 4²) for moments of 3 and 4.
TEST_F(TDipoleFixture, ReportLineScalesEachValueAndFormatsOneDecimal) {
  Files.ListDipoles(Put(Dir.File("one.bdip"), Record(SampleRecord())));
  EXPECT_EQ(Window.Log,
            std::vector<std::string>{"62.5 125.0 62.5 -15.6 500.0 5.0 3.0 4.0 0.0 87.5 2.5 12.3 0.5"});
}

// With My and Mz zero, the derived value equals Mx, so both show the same rounded single.
TEST_F(TDipoleFixture, ReportHoldsScaledMomentsAsSingles) {
  Files.ListDipoles(Put(Dir.File("edge.bdip"), Record({{kMx, kMomentAtRoundingEdge}})));
  ASSERT_EQ(Window.Log.size(), 1u);
  EXPECT_EQ(Window.Log[0], "0.0 0.0 0.0 0.0 0.0 0.2 0.2 0.0 0.0 0.0 0.0 0.0 0.0");
}

// Unlike the report, rows 2 to 4 keep the positions as read, while rows 0 and 1 keep the times
// scaled by 1000.
TEST_F(TDipoleFixture, BinaryDPStoresPositionsUnscaledAndTheRestAsReported) {
  Files.ConvertDipoles(Put(Dir.File("one.bdip"), Record(SampleRecord())));
  const auto vars = ReadMatFile(Dir.File("one.mat"));
  ASSERT_EQ(vars.size(), 1u);
  const std::vector<double>& v = vars[0].Values;
  ASSERT_EQ(v.size(), 13u);
  EXPECT_EQ(v[0], 62.5);
  EXPECT_EQ(v[1], 125.0);
  EXPECT_EQ(v[2], 0.0625);
  EXPECT_EQ(v[3], -0.015625);
  EXPECT_EQ(v[4], 0.5);
  // Moments scaled in double precision from the singles read.
  EXPECT_EQ(v[6], double(3e-9f) * 1e9);
  EXPECT_EQ(v[7], double(4e-9f) * 1e9);
  EXPECT_EQ(v[8], 0.0);
  // The derived row is compared within 1e-6, as it is built from moments that are not exact.
  EXPECT_NEAR(v[5], 5.0, 1e-6);
  EXPECT_EQ(v[9], 87.5);
  EXPECT_EQ(v[10], double(2.5e-9f) * 1e9);
  EXPECT_EQ(v[11], 12.25);
  EXPECT_EQ(v[12], 0.5);
}

// Only the text after the last point is replaced, so a.b.bdip gives a.b.mat, not a.mat.
TEST_F(TDipoleFixture, OutputNameKeepsEverythingUpToTheLastPoint) {
  Files.ConvertDipoles(Put(Dir.File("a.b.bdip"), Record(SampleRecord())));
  EXPECT_EQ(test::ListFolder(Dir.Path()), "a.b.bdip a.b.mat");
}

TEST_F(TDipoleFixture, ManyDipolesFillSeveralBufferPieces) {
  // 3,000,000 bytes hold 28,846 columns of 104 bytes; go past two pieces.
  const size_t count = 60000;
  std::vector<uint8_t> bytes;
  bytes.reserve(count * TDipoleFile::kRecordSize);
  for (size_t i = 0; i < count; ++i) {
    // Probability cycles through 0 to 6, so the last row is checked across every piece as well.
    const auto r = Record({{kBegin, float(i)}, {kProbability, float(i % 7)}});
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  Files.ConvertDipoles(Put(Dir.File("many.bdip"), bytes));
  // 104 bytes per 196-byte record, and the header and one element header:
  // a dipole file's MAT-file is always smaller than the file itself.
  EXPECT_EQ(std::filesystem::file_size(Dir.File("many.mat")), 128 + 64 + 104 * count);
  const auto vars = ReadMatFile(Dir.File("many.mat"));
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].Dims, (std::vector<size_t>{13, count}));
  // 28,845 and 28,846 are the last column of the first piece and the first of the second. 57,692 =
  // 2 × 28,846 starts the third piece.
  for (size_t i : {size_t{0}, size_t{28845}, size_t{28846}, size_t{57692}, count - 1}) {
    EXPECT_EQ(vars[0].Values[13 * i], 1000.0 * i) << i;
    EXPECT_EQ(vars[0].Values[13 * i + 12], double(i % 7)) << i;
  }
}

}  // namespace
}  // namespace quorvel
