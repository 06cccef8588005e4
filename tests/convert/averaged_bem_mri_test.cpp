// Averaged responses, BEM models and MRI volumes, read back through libmatio.
#include <gtest/gtest.h>
#include <matio.h>

#include <cmath>
#include <functional>
#include <memory>
#include <limits>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "fiff/tag_kinds.h"
#include "platform/error.h"
#include "raw_fixture.h"
#include "support/expect_throw.h"
#include "support/observed_output.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace test;
using TDims = std::vector<size_t>;

// A converted file: its variables, and what the output sink saw.
struct TConverted {
  // Variables read back from the written MAT-file by ReadMatFile; left empty when the conversion
  // refuses the file.
  std::vector<TMatVar> Vars;
  // Byte counts handed to the output sink, in order; the BEM block test compares the leading
  // entries of this list.
  std::vector<size_t> Writes;
};

// Writes the builder's tags to run.fif in a fresh temporary folder, loads it, converts it through
// a recording output and reads the single result back; a refusal instead yields an empty result
// after its message and the folder have been checked.
TConverted Convert(const TFiffBuilder& b) {
  TTempDir dir;
  b.WriteTo(dir.File("run.fif"));
  TFiff fiff;
  fiff.LoadFile(dir.File("run.fif"));
  std::vector<size_t> writes;
  TMatWriter writer(std::make_unique<TRecordingOutput>(writes));
  TProgressRecorder progress;
  std::vector<std::string> written;
  try {
    // RunConversion returns the paths of the MAT-files it wrote.
    written = RunConversion(fiff, 300000000, writer, progress);
  } catch (const TRefusedError& e) {
    // A file of which nothing converts gets no MAT-file: no variables.
    EXPECT_TRUE(std::string(e.what()).starts_with("nothing to convert: ")) << e.what();
    // A refusal must leave the folder exactly as it was: the input file and nothing else.
    EXPECT_EQ(ListFolder(dir.Path()), "run.fif");
    return {};
  }
  // A file that converts yields exactly one MAT-file here; at(0) then throws instead of reading an
  // empty vector.
  EXPECT_EQ(written.size(), 1u);
  EXPECT_TRUE(ElementsFillFile(written.at(0)));
  return {ReadMatFile(written.at(0)), writes};
}

// The one variable of that name (not copied: some are large).
const TMatVar& Only(const std::vector<TMatVar>& vars, const std::string& name) {
  // Static, so the reference returned when no variable matches stays valid after the call.
  static const TMatVar kNone;
  const TMatVar* found = nullptr;
  int count = 0;
  for (const TMatVar& v : vars) {
    // count++ == 0 holds only on the first match, so found keeps the first variable while count
    // goes on counting duplicates.
    if (v.Name == name && count++ == 0) found = &v;
  }
  // Zero matches and duplicate matches both fail, and the message lists every variable name
  // present.
  EXPECT_EQ(count, 1) << name << " in " << ContentNames(vars);
  return found != nullptr ? *found : kNone;
}

// Checks a variable's class and dimensions together, naming the variable on failure.
void ExpectShape(const TMatVar& v, int classType, const TDims& dims) {
  EXPECT_EQ(v.ClassType, classType) << v.Name;
  EXPECT_EQ(v.Dims, dims) << v.Name;
}

// Close to expected, relative to its size (the factors are singles).
void ExpectNear(double actual, double expected, const std::string& what) {
  // The tolerance scales with the magnitude, with a floor of 1e-6. For example, an expected
  // 1.005e15 allows a difference of about 1.005e9.
  EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::fabs(expected))) << what;
}

// Element (r, c) of a column-major matrix with `rows` rows.
double At(const TMatVar& v, size_t r, size_t c) { return v.Values.at(c * v.Dims.at(0) + r); }

// Each value becomes four big-endian bytes, the layout of FIFF single-precision data.
std::vector<uint8_t> Singles(const std::vector<float>& values) {
  std::vector<uint8_t> d;
  for (float v : values) TFiffBuilder::PutBEFloat(d, v);
  return d;
}

// Averaged data of one channel in the 16-bit form: offset, scale, values.
std::vector<uint8_t> ShortAverage(float offset, float scale, const std::vector<int16_t>& values) {
  // The two leading singles take 8 bytes, so a channel of n values takes 8 + 2n bytes; {1, 2, 3}
  // takes 14.
  std::vector<uint8_t> d = Singles({offset, scale});
  // The cast to uint16_t keeps the two's-complement bits, so negative samples are written intact.
  for (int16_t v : values) TFiffBuilder::PutBE16(d, static_cast<uint16_t>(v));
  return d;
}

// A matrix of singles with its trailer (first dimension, second, 2).
std::vector<uint8_t> Matrix(const std::vector<float>& values, int32_t first, int32_t second, int32_t dims = 2) {
  // The trailer follows the values. Matrix({1, 2, 3, 4}, 2, 2) is 16 bytes of values plus 12 bytes
  // of trailer, 28 in all.
  std::vector<uint8_t> d = Singles(values);
  for (int32_t w : {first, second, dims}) TFiffBuilder::PutBE32(d, static_cast<uint32_t>(w));
  return d;
}

// A block opens and closes through an Int tag carrying its kind; the tests close blocks in reverse
// order of opening.
void BlockStart(TFiffBuilder& b, int32_t kind) { b.Int(kind::BlockStart, kind); }
void BlockEnd(TFiffBuilder& b, int32_t kind) { b.Int(kind::BlockEnd, kind); }

// --- averaged responses ---

// Channel c of the per-channel fixtures: an MEG planar gradiometer, an EEG
// channel, a fine-coil magnetometer, a stimulus channel, in turn; each with its
// physical factor.
double AddAveragedChannel(TFiffBuilder& b, int32_t scan) {
  // Scans cycle through four kinds. Scan 1 gives case 0; scan 306 gives (306 - 1) % 4 = 1, an EEG
  // channel.
  switch ((scan - 1) % 4) {
    // The returned factor lets the tests scale their expected values; a planar gradiometer at
    // calibration 2 gives 1e13 x 2.
    case 0: b.ChannelInfo(scan, chkind::Meg, 5, 2.0f, coil::Planar, "MEG"); return 2e13;
    case 1: b.ChannelInfo(scan, chkind::Eeg, 5, 0.5f, 0, "EEG"); return 0.5e6;
    // A magnetometer at calibration 1 gives 1e15: the tesla factor's extra x 100, as described
    // above the single-precision test.
    case 2: b.ChannelInfo(scan, chkind::Meg, 5, 1.0f, coil::Magnetometer, "MAG"); return 1e15;
    default: b.ChannelInfo(scan, chkind::Stim, 5, 3.0f, 0, "STI"); return 3.0;
  }
}

// Values stay within int16: the lowest is 100 - 600 = -500 and the highest is 200 + 7 x 305 - 0 =
// 2335.
int16_t AverageValue(int set, int32_t c, int32_t j) { return static_cast<int16_t>((set + 1) * 100 + 7 * c - j); }

TEST(AveragedResponses, TwoSixteenBitSetsOf306Channels) {
  constexpr int32_t kChannels = 306, kSamples = 601;
  TFiffBuilder b;
  b.NChan(kChannels).SFreq(1000);
  std::vector<double> factors;
  // factors[c - 1] belongs to scan c, so below factors[c] is the factor of the zero-based column
  // c.
  for (int32_t c = 1; c <= kChannels; ++c) factors.push_back(AddAveragedChannel(b, c));
  // Samples -100 through 500 give the 601 rows and the start of the time column.
  b.Int(kind::FirstSample, -100).Int(kind::LastSample, 500);
  for (int set = 0; set < 2; ++set) {
    // The tags come in order: all 306 channels of set 0, then all 306 of set 1.
    for (int32_t c = 0; c < kChannels; ++c) {
      std::vector<int16_t> values;
      for (int32_t j = 0; j < kSamples; ++j) values.push_back(AverageValue(set, c, j));
      // One tag per channel, each with offset 0.25 and scale 0.5.
      b.Tag(kind::AveData, fifftype::DauPack16, ShortAverage(0.25f, 0.5f, values));
    }
  }
  const auto vars = Convert(b).Vars;
  EXPECT_EQ(ContentNames(vars), "ChInform ave_0001 ave_0002 AveNames AveCount ChanName");
  // Per-channel sets outside evoked blocks name no condition.
  EXPECT_EQ(Only(vars, "AveNames").Cells, (std::vector<std::string>{"", ""}));
  for (int set = 0; set < 2; ++set) {
    const TMatVar& ave = Only(vars, set == 0 ? "ave_0001" : "ave_0002");
    // 307 columns: one per channel and a final time column.
    ExpectShape(ave, MAT_C_DOUBLE, {kSamples, kChannels + 1});
    // On a wrong shape the value checks are skipped, since At would throw out of range.
    if (ave.Dims != TDims{kSamples, kChannels + 1}) continue;
    // These columns cover all four channel kinds and the last channel, 305.
    for (int32_t c : {0, 1, 2, 3, 305}) {
      for (int32_t j : {0, 300, 600}) {
        // Set 0, column 0, sample 0: raw 100 becomes 100 x 0.5 + 0.25 = 50.25, times 2e13, giving
        // 1.005e15.
        ExpectNear(At(ave, j, c), (AverageValue(set, c, j) * 0.5 + 0.25) * factors[c],
                   "set " + std::to_string(set) + " channel " + std::to_string(c));
      }
    }
    // Times are in milliseconds: sample j at 1000 Hz from first sample -100 is j - 100.
    for (int32_t j = 0; j < kSamples; ++j) ExpectNear(At(ave, j, kChannels), j - 100.0, "time");
  }
}

TEST(AveragedResponses, SingleFormTakesTimeFromTheFirstTime) {
  TFiffBuilder b;
  // Without first or last sample tags, the row count comes from AveSamples and the start from
  // FirstTime in seconds.
  b.NChan(2).SFreq(1000).Int(kind::AveSamples, 601).Float(kind::FirstTime, -0.1f);
  b.ChannelInfo(1, chkind::Eeg, 1, 2.0f, 0, "EEG 1").ChannelInfo(2, chkind::Stim, 1, 1.0f, 0, "STI");
  std::vector<float> values(601);
  for (int j = 0; j < 601; ++j) values[static_cast<size_t>(j)] = static_cast<float>(j) * 1e-6f;
  // Two float tags, one per channel in scan order, both holding the same values.
  b.Tag(kind::AveData, fifftype::Float, Singles(values)).Tag(kind::AveData, fifftype::Float, Singles(values));
  const auto vars = Convert(b).Vars;
  const TMatVar& ave = Only(vars, "ave_0001");
  ExpectShape(ave, MAT_C_DOUBLE, {601, 3});
  if (ave.Dims != TDims{601, 3}) return;
  for (int j : {0, 1, 600}) {
    // EEG calibration 2 gives the factor 1e6 x 2 = 2e6; the stimulus channel's factor is 1.
    ExpectNear(At(ave, j, 0), values[static_cast<size_t>(j)] * 2e6, "EEG");
    ExpectNear(At(ave, j, 1), values[static_cast<size_t>(j)], "stimulus");
  }
  // The start -0.1f lies about 1.5e-9 s away from -0.1, so each time may be off by about 1.5e-6
  // ms; the absolute 1e-4 covers that.
  for (int j = 0; j < 601; ++j) EXPECT_NEAR(At(ave, j, 2), j - 100.0, 1e-4) << "time of sample " << j;
}

// A channel's factor (unit factor x calibration, x 100 in tesla) is a single,
// as averages converted before have it: 1e6 x 0.1f is 100000 exactly in
// single precision, 100000.0015 in double.
TEST(AveragedResponses, FactorIsTheSinglePrecisionProduct) {
  TFiffBuilder b;
  b.NChan(2).SFreq(1000).Int(kind::AveSamples, 2).Float(kind::FirstTime, 0.0f);
  b.ChannelInfo(1, chkind::Eeg, 1, 0.1f, 0, "EEG 1").ChannelInfo(2, chkind::Meg, 1, 0.3f, coil::Magnetometer, "MAG");
  b.Tag(kind::AveData, fifftype::Float, Singles({3.0f, -1.0f}));
  b.Tag(kind::AveData, fifftype::Float, Singles({2.0f, 1.0f}));
  const auto vars = Convert(b).Vars;
  const TMatVar& ave = Only(vars, "ave_0001");
  ASSERT_EQ(ave.Dims, (TDims{2, 3}));
  // The product is formed in float and then widened, as the converter does.
  const double eeg = static_cast<double>(1e6f * 0.1f);
  // Magnetometer: unit factor 1e13 times calibration 0.3 times 100, all in single precision.
  const double mag = static_cast<double>(1e13f * 0.3f * 100.0f);
  EXPECT_EQ(eeg, 100000.0);
  // An exact comparison: a factor computed in double, 100000.0015, would fail here, which
  // ExpectNear would not catch.
  EXPECT_EQ(At(ave, 0, 0), 3.0 * eeg);
  EXPECT_EQ(At(ave, 1, 0), -1.0 * eeg);
  EXPECT_EQ(At(ave, 0, 1), 2.0 * mag);
}

TEST(AveragedResponses, HpiLimitBeforePerChannelDataEndsThem) {
  TFiffBuilder b;
  b.NChan(1).SFreq(1000).ChannelInfo(1, chkind::Stim, 1, 1, 0, "STI");
  // The HPI goodness limit precedes the per-channel tag, so that tag is not read as averaged data
  // and only the channel variables remain.
  b.Float(kind::HpiGoodnessLimit, 0.98f);
  b.Tag(kind::AveData, fifftype::DauPack16, ShortAverage(0, 1, {1, 2, 3}));
  EXPECT_EQ(ContentNames(Convert(b).Vars), "ChInform ChanName");
}

// A factor no channel information gave is NaN, and a scan number far beyond
// the channel count costs no table of that size.
TEST(AveragedResponses, ChannelWithoutInformationHasNaNColumn) {
  TFiffBuilder b;
  // Samples 0 and 1 at 100 Hz give two rows.
  b.NChan(3).SFreq(100).Int(kind::FirstSample, 0).Int(kind::LastSample, 1);
  b.ChannelInfo(1, chkind::Stim, 1, 2, 0, "A").ChannelInfo(3, chkind::Stim, 1, 4, 0, "C");
  // Scan 2000000000 lies far beyond the channel count of 3; its information must not size any
  // table.
  b.ChannelInfo(2000000000, chkind::Stim, 1, 8, 0, "Z");
  // Three channels, each with raw values 1 and 2 (offset 0, scale 1).
  for (int c = 0; c < 3; ++c) b.Tag(kind::AveData, fifftype::DauPack16, ShortAverage(0, 1, {1, 2}));
  const auto vars = Convert(b).Vars;
  const TMatVar& ave = Only(vars, "ave_0001");
  ExpectShape(ave, MAT_C_DOUBLE, {2, 4});
  if (ave.Dims != TDims{2, 4}) return;
  // Scan 1 has calibration 2, so raw 2 becomes 4.
  EXPECT_EQ(At(ave, 1, 0), 4.0);
  // Scan 2 has no channel information, so its factor is NaN and both of its rows are NaN.
  EXPECT_TRUE(std::isnan(At(ave, 0, 1)) && std::isnan(At(ave, 1, 1)));
  // Scan 3 has calibration 4: 2 x 4 = 8.
  EXPECT_EQ(At(ave, 1, 2), 8.0);
  EXPECT_EQ(At(ave, 1, 3), 10.0);  // sample 1 at 100 Hz
}

// Every column has the first channel's rows: a shorter channel is padded with
// NaN, a longer one cut, and a set the file ends before completing gets NaN
// columns and its time column.
TEST(AveragedResponses, ColumnsKeepTheFirstChannelsRows) {
  TFiffBuilder b;
  // Only FirstTime is given, 0.5 s, so the first channel's three values set the row count and the
  // times start at 500 ms.
  b.NChan(3).SFreq(1000).Float(kind::FirstTime, 0.5f);
  for (int32_t c = 1; c <= 3; ++c) b.ChannelInfo(c, chkind::Stim, 1, 1, 0, "S");
  b.Tag(kind::AveData, fifftype::DauPack16, ShortAverage(0, 1, {1, 2, 3}));
  // One value: this column gets rows 4, NaN, NaN.
  b.Tag(kind::AveData, fifftype::DauPack16, ShortAverage(0, 1, {4}));
  // Five values: cut to 5, 6, 7.
  b.Tag(kind::AveData, fifftype::DauPack16, ShortAverage(0, 1, {5, 6, 7, 8, 9}));
  // A second set whose second channel the file cuts after one value.
  b.Tag(kind::AveData, fifftype::DauPack16, ShortAverage(0, 1, {10, 11}));
  // Declares 12 bytes, 8 of header and two values, but supplies 10 bytes; the file ends after the
  // value 12.
  b.RawTag(kind::AveData, fifftype::DauPack16, 12, 0, ShortAverage(0, 1, {12}));
  const auto vars = Convert(b).Vars;
  const double nan = std::nan("");
  const TMatVar& first = Only(vars, "ave_0001");
  ExpectShape(first, MAT_C_DOUBLE, {3, 4});
  const TMatVar& second = Only(vars, "ave_0002");
  ExpectShape(second, MAT_C_DOUBLE, {2, 4});
  // NaN never equals itself, so this comparison counts two NaNs in the same place as a match.
  const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
      if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
    }
    return true;
  };
  EXPECT_TRUE(same(first.Values, {1, 2, 3, 4, nan, nan, 5, 6, 7, 500, 501, 502}));
  // Set 2: column 1 is 10, 11; the cut channel gives 12 and then NaN; the unstarted third channel
  // gives NaN, NaN; times 500, 501.
  EXPECT_TRUE(same(second.Values, {10, 11, 12, nan, nan, nan, 500, 501}));
}

// Averages stored one matrix per condition, after the HPI results and beside
// an HPI coil epoch of the same form that is not an average.
TEST(AveragedResponses, MatrixFormConditionsInsideEvokedBlocks) {
  constexpr int32_t kChannels = 3, kSamples = 5;
  TFiffBuilder b;
  BlockStart(b, block::Meas);
  BlockStart(b, block::MeasInfo);
  b.NChan(kChannels).SFreq(500);
  std::vector<double> factors;
  for (int32_t c = 1; c <= kChannels; ++c) factors.push_back(AddAveragedChannel(b, c));
  BlockStart(b, block::HpiMeas);
  BlockStart(b, block::HpiCoil);
  // An epoch inside an HPI coil block has the same tag kind but must produce no ave variable.
  b.Tag(kind::AveData, fifftype::FloatMatrix, Matrix({1, 2, 3, 4}, 2, 2));  // never converted
  BlockEnd(b, block::HpiCoil);
  BlockEnd(b, block::HpiMeas);
  BlockStart(b, block::HpiResult);
  // Unlike the bare limit in the earlier test, this limit sits inside an HPI result block and
  // stops nothing.
  b.Float(kind::HpiGoodnessLimit, 0.98f);
  BlockEnd(b, block::HpiResult);
  // A projection item after the channel records, with a count of its own:
  // it describes the item, not the recording.
  BlockStart(b, block::XfitProj);
  BlockStart(b, block::XfitProjItem);
  // Taking these values would make the recording 2 channels at 1 Hz and change every column and
  // time checked below.
  b.NChan(2).SFreq(1);
  BlockEnd(b, block::XfitProjItem);
  BlockEnd(b, block::XfitProj);
  BlockEnd(b, block::MeasInfo);
  BlockStart(b, block::ProcessedData);
  // For example, condition 1, channel 2, sample 4 gives 100 + 20 + 4 = 124.
  const auto value = [](int condition, int32_t c, int32_t j) { return static_cast<float>(condition * 100 + 10 * c + j); };
  for (int condition = 0; condition < 2; ++condition) {
    BlockStart(b, block::Evoked);
    b.Text(kind::Comment, condition == 0 ? "Left auditory" : "Right visual");
    // Condition 0 covers samples -2 to 2 and condition 1 samples 10 to 14; five samples each.
    b.Int(kind::FirstSample, condition == 0 ? -2 : 10).Int(kind::LastSample, condition == 0 ? 2 : 14);
    BlockStart(b, block::Aspect);
    // The Nave count of each aspect becomes that condition's entry in AveCount.
    b.Int(kind::Nave, condition == 0 ? 40 : 38);
    std::vector<float> values;  // a row per channel
    for (int32_t c = 0; c < kChannels; ++c) {
      for (int32_t j = 0; j < kSamples; ++j) values.push_back(value(condition, c, j));
    }
    // The trailer puts samples first (5, 3), matching the order of values with each channel's
    // samples consecutive.
    b.Tag(kind::AveData, fifftype::FloatMatrix, Matrix(values, kSamples, kChannels));
    BlockEnd(b, block::Aspect);
    BlockEnd(b, block::Evoked);
  }
  BlockEnd(b, block::ProcessedData);
  BlockEnd(b, block::Meas);

  const auto vars = Convert(b).Vars;
  EXPECT_EQ(ContentNames(vars), "ChInform ave_0001 ave_0002 AveNames AveCount ChanName");
  EXPECT_EQ(Only(vars, "AveNames").Cells, (std::vector<std::string>{"Left auditory", "Right visual"}));
  // 40 and 38, from the Nave tags in block order.
  EXPECT_EQ(Only(vars, "AveCount").Values, (std::vector<double>{40, 38}));
  for (int condition = 0; condition < 2; ++condition) {
    const TMatVar& ave = Only(vars, condition == 0 ? "ave_0001" : "ave_0002");
    ExpectShape(ave, MAT_C_DOUBLE, {kSamples, kChannels + 1});
    if (ave.Dims != TDims{kSamples, kChannels + 1}) continue;
    for (int32_t j = 0; j < kSamples; ++j) {
      for (int32_t c = 0; c < kChannels; ++c) {
        // The file's matrix comes out transposed: row j, column c holds channel c's sample j,
        // times that channel's factor.
        ExpectNear(At(ave, j, c), value(condition, c, j) * factors[static_cast<size_t>(c)], "value");
      }
      // 500 Hz: 2 ms per sample from the condition's first sample.
      ExpectNear(At(ave, j, kChannels), ((condition == 0 ? -2 : 10) + j) * 2.0, "time");
    }
  }
}

TEST(AveragedResponses, RepeatedInEveryNumberedFile) {
  TFiffBuilder b;
  AddChannels(b, 1, 100);
  b.Tag(kind::AveData, fifftype::DauPack16, ShortAverage(0, 1, {3, 4}));
  AddBuffers(b, 1, {10});
  TTempDir dir;
  b.WriteTo(dir.File("run.fif"));
  TProgressRecorder progress;
  // With the maximum set to 1, this recording converts into two numbered files.
  const auto written = ConvertWithMax(dir.File("run.fif"), 1, progress);
  ASSERT_EQ(written.size(), 2u);
  for (const std::string& path : written) {
    // Each numbered file carries the same averaged set: two samples in two columns.
    const TMatVar ave = MatVariable(path, "ave_0001");
    EXPECT_EQ(ave.Dims, (TDims{2, 2})) << path;
  }
}

// --- BEM model ---

TEST(BemModel, OneSurfaceAndASmallPotentialMatrix) {
  // 2562 nodes and 5120 triangles.
  constexpr int32_t kNodes = 2562, kTriangles = 5120;
  std::vector<float> nodes, normals;
  for (int32_t k = 0; k < 3 * kNodes; ++k) {
    // k / 8 and -k / 4 for k below 7686 are exact in single precision, so exact comparisons after
    // widening hold.
    nodes.push_back(static_cast<float>(k) / 8);
    normals.push_back(-static_cast<float>(k) / 4);
  }
  std::vector<int32_t> triangles;
  // Node numbers stay between 1 and 2562 as k wraps around.
  for (int32_t k = 0; k < 3 * kTriangles; ++k) triangles.push_back(k % kNodes + 1);
  std::vector<uint8_t> triangle_data;
  for (int32_t v : triangles) TFiffBuilder::PutBE32(triangle_data, static_cast<uint32_t>(v));
  // The trailer is written by hand because Matrix writes floats and these are integers: 3 rows by
  // 5120 columns.
  for (int32_t w : {3, kTriangles, 2}) TFiffBuilder::PutBE32(triangle_data, static_cast<uint32_t>(w));

  TFiffBuilder b;
  b.Int(kind::BemSurfId, 4).Int(kind::BemNodeCount, kNodes).Int(kind::BemTriCount, kTriangles);
  b.Tag(kind::BemNodes, fifftype::FloatMatrix, Matrix(nodes, 3, kNodes));
  // The tag type combines the dense-matrix flag with the integer type.
  b.Tag(kind::BemTriangles, static_cast<int32_t>(fifftype::DenseMatrix) | fifftype::Int, triangle_data);
  b.Tag(kind::BemNormals, fifftype::FloatMatrix, Matrix(normals, 3, kNodes));
  // Trailer 2, 3: six values in file order fill a 2 x 3 variable column by column.
  b.Tag(kind::BemPotSolution, fifftype::FloatMatrix, Matrix({1, 2, 3, 4, 5, 6}, 2, 3));
  const auto vars = Convert(b).Vars;
  EXPECT_EQ(ContentNames(vars), "BEMnodes triangle NormNode PtntlMtx");
  const std::vector<double> as_double_nodes(nodes.begin(), nodes.end());
  const std::vector<double> as_double_normals(normals.begin(), normals.end());
  const std::vector<double> as_double_triangles(triangles.begin(), triangles.end());
  const TMatVar& n = Only(vars, "BEMnodes");
  ExpectShape(n, MAT_C_DOUBLE, {3, kNodes});
  // Nodes, triangles and normals must match exactly, in file order.
  EXPECT_EQ(n.Values, as_double_nodes);
  const TMatVar& t = Only(vars, "triangle");
  ExpectShape(t, MAT_C_DOUBLE, {3, kTriangles});
  EXPECT_EQ(t.Values, as_double_triangles);
  const TMatVar& nn = Only(vars, "NormNode");
  ExpectShape(nn, MAT_C_DOUBLE, {3, kNodes});
  EXPECT_EQ(nn.Values, as_double_normals);
  const TMatVar& p = Only(vars, "PtntlMtx");
  ExpectShape(p, MAT_C_DOUBLE, {2, 3});
  EXPECT_EQ(p.Values, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(BemModel, PotentialMatrixGoesOutInBlocksOfThreeMillionBytes) {
  constexpr int32_t kSide = 2562;
  // 2562 x 2562 = 6,563,844 values.
  std::vector<float> values(static_cast<size_t>(kSide) * kSide);
  // Values lie in -500 to 499, whole numbers that are exact in both float and double.
  for (size_t k = 0; k < values.size(); ++k) values[k] = static_cast<float>(k % 1000) - 500;
  TFiffBuilder b;
  b.Tag(kind::BemPotSolution, fifftype::FloatMatrix, Matrix(values, kSide, kSide));
  const TConverted out = Convert(b);
  // Header, element header, 17 full buffers and the rest; then the small
  // variables that name the file.
  std::vector<size_t> expected{128, 64};
  // Each 3,000,000-byte block holds 375,000 doubles.
  expected.insert(expected.end(), 17, 3000000);
  // 6,563,844 doubles take 52,510,752 bytes; after 17 blocks of 3,000,000, the remaining 1,510,752
  // go out in a final write.
  expected.push_back(1510752);
  // Strictly greater, because the small naming variables are written after the matrix.
  ASSERT_GT(out.Writes.size(), expected.size());
  EXPECT_EQ(std::vector<size_t>(out.Writes.begin(), out.Writes.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
  const TMatVar& p = Only(out.Vars, "PtntlMtx");
  ExpectShape(p, MAT_C_DOUBLE, {kSide, kSide});
  // The first value, the last value of the first block, the first of the second block, and the
  // last value overall.
  for (size_t k : {size_t{0}, size_t{374999}, size_t{375000}, values.size() - 1}) {
    EXPECT_EQ(p.Values.at(k), values[k]) << "value " << k;
  }
}

// --- refusals: nothing is written for the file ---

TEST(Refusal, AveragedAndBemDataThatCannotBeStoredLeaveNoFile) {
  // Raw data first, so that the conversion would write numbered files.
  const auto prefix = [](TFiffBuilder& b) { b.NChan(2).ShortBuffer({1, 2, 3, 4}); };
  // Builds the same prefix a second time to learn the byte offsets that the messages quote.
  TFiffBuilder before;
  prefix(before);
  // The offset of the first tag after the prefix; each BEM case writes its tag there.
  const std::string bem_at = std::to_string(before.NextPosition());
  BlockStart(before, block::Evoked);
  // The offset right after an Evoked block start, where the evoked helper's AveData tag begins.
  const std::string evoked_at = std::to_string(before.NextPosition());
  // Wraps one AveData tag in an Evoked block; its declared size is given apart from the bytes
  // supplied.
  const auto evoked = [](TFiffBuilder& b, int32_t type, int32_t size, const std::vector<uint8_t>& data) {
    BlockStart(b, block::Evoked);
    b.RawTag(kind::AveData, type, size, 0, data);
    BlockEnd(b, block::Evoked);
  };
  const int32_t double_matrix = static_cast<int32_t>(fifftype::DenseMatrix) | fifftype::Double;
  // Each case gives a name, a tag builder appended after the prefix, and the message text that
  // follows the file name.
  struct {
    const char* Name;
    std::function<void(TFiffBuilder&)> Build;
    std::string Message;  // after "cannot convert FILE: "
  } cases[] = {
      {"trailer with another channel count",
       [&](TFiffBuilder& b) { evoked(b, fifftype::FloatMatrix, 24, Matrix({1, 2, 3}, 1, 3)); },
       "the averaged matrix at byte " + evoked_at + " holds 3 channels while the channel count is 2"},
      {"trailer whose counts do not fill the tag",
       [&](TFiffBuilder& b) { evoked(b, fifftype::FloatMatrix, 28, Matrix({1, 2, 3, 4}, 3, 2)); },
       "the averaged matrix at byte " + evoked_at +
           " declares 3 samples of 2 channels, which do not fill its 16 bytes of values"},
      {"trailer of two vast counts",
       [&](TFiffBuilder& b) { evoked(b, fifftype::FloatMatrix, 20, Matrix({1, 2}, 2147483647, 2147483647)); },
       "the averaged matrix at byte " + evoked_at +
           " declares 2147483647 samples of 2147483647 channels, which do not fill its 8 bytes of values"},
      {"matrix of another type", [&](TFiffBuilder& b) { evoked(b, double_matrix, 20, Matrix({1, 2}, 1, 2)); },
       "the averaged matrix at byte " + evoked_at + " has type 0x40000005"},
      {"epoch cut short by the end of the file",
       [&](TFiffBuilder& b) {
         // The block is never closed, and the tag below is the last thing in the file.
         BlockStart(b, block::Evoked);
         // Declares 20 bytes but supplies 8.
         b.RawTag(kind::AveData, fifftype::FloatMatrix, 20, 0, Singles({1, 2}));
       },
       "the averaged matrix at byte " + evoked_at + " is cut short by the end of the file"},
      {"BEM nodes cut short by the end of the file",
       [](TFiffBuilder& b) { b.RawTag(kind::BemNodes, fifftype::FloatMatrix, 36, 0, Singles({1, 2, 3})); },
       "the BEM node tag at byte " + bem_at + " declares 36 bytes but the file ends after 12"},
      {"potential matrix with negative dimensions",
       [](TFiffBuilder& b) { b.Tag(kind::BemPotSolution, fifftype::FloatMatrix, Matrix({1, 2}, -1, -2)); },
       "the BEM potential matrix at byte " + bem_at + " declares negative dimensions -1 x -2"},
      {"potential matrix with more values than it holds",
       [](TFiffBuilder& b) { b.Tag(kind::BemPotSolution, fifftype::FloatMatrix, Matrix({1, 2}, 2, 2)); },
       "the BEM potential matrix at byte " + bem_at + " declares 2 x 2 values but holds only 2"},
      // Found by fuzzing: the product of two large dimensions in bytes
      // overflowed the check.
      {"potential matrix of two vast dimensions",
       [](TFiffBuilder& b) {
         // 2147483647 x 2147483647 values against 2 held: the size check must not wrap around.
         b.Tag(kind::BemPotSolution, fifftype::FloatMatrix, Matrix({1, 2}, 2147483647, 2147483647));
       },
       "the BEM potential matrix at byte " + bem_at + " declares 2147483647 x 2147483647 values but holds only 2"},
  };
  // Each case runs in a fresh folder with a fresh file.
  for (const auto& c : cases) {
    TTempDir dir;
    TFiffBuilder b;
    prefix(b);
    c.Build(b);
    b.WriteTo(dir.File("run.fif"));
    TFiff fiff;
    // Loading must succeed; the refusal has to come from the conversion itself.
    ASSERT_NO_THROW(fiff.LoadFile(dir.File("run.fif"))) << c.Name;
    int creates = 0;
    // Counts every output file the writer asks to create; a refusal must ask for none.
    TMatWriter writer(std::make_unique<TObservedOutput>([&creates](const std::string&) { ++creates; }, nullptr));
    TProgressRecorder progress;
    // The exact message is required: the file path, then the case's text.
    EXPECT_THROW_MSG(RunConversion(fiff, 1, writer, progress), TFormatError,
                     "cannot convert " + dir.File("run.fif") + ": " + c.Message)
        << c.Name;
    EXPECT_EQ(creates, 0) << c.Name;
    EXPECT_EQ(ListFolder(dir.Path()), "run.fif") << c.Name;
  }
}

// --- MRI volume ---

uint8_t Pixel(int32_t slice, int32_t r, int32_t c) { return static_cast<uint8_t>(slice * 7 + r * 3 + c); }

// Pixels are stored row after row, width pixels per row; the uint8_t cast wraps larger values.
std::vector<uint8_t> SlicePixels(int32_t slice, int32_t width, int32_t height) {
  std::vector<uint8_t> d;
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) d.push_back(Pixel(slice, r, c));
  }
  return d;
}

// A slice-to-MRI transformation whose 24 values are first, first + 1, ...
std::vector<uint8_t> SliceTransform(float first) {
  std::vector<uint8_t> d;
  // Two frame words, slice then MRI, come before the 24 floats.
  TFiffBuilder::PutBE32(d, frame::MriSlice);
  TFiffBuilder::PutBE32(d, frame::Mri);
  for (int j = 0; j < 24; ++j) TFiffBuilder::PutBEFloat(d, first + static_cast<float>(j));
  return d;
}

void AddMri(TFiffBuilder& b, int32_t width, int32_t height, int32_t transforms, int32_t slices) {
  b.Int(kind::MriWidth, width).Int(kind::MriHeight, height);
  // Transformation k holds 100k, 100k + 1, and so on up to 100k + 23.
  for (int32_t k = 0; k < transforms; ++k) b.Tag(kind::CoordTrans, 35, SliceTransform(100.0f * k));
  // One pixel-data tag per slice, each of width x height bytes.
  for (int32_t k = 0; k < slices; ++k) b.Tag(kind::MriPixelData, 2, SlicePixels(k, width, height));
}

// Volume3D(r, c, k) is the pixel at row r, column c of slice k.
void ExpectVolume(const TMatVar& v, int32_t width, int32_t height, int32_t slices,
                  const std::vector<int32_t>& rows, const std::vector<int32_t>& columns) {
  // Dimensions are height, width, slices: a row of the file runs down the variable's second
  // dimension.
  ExpectShape(v, MAT_C_UINT8, {static_cast<size_t>(height), static_cast<size_t>(width), static_cast<size_t>(slices)});
  // Without three dimensions the index below would not mean anything, so checking stops.
  if (v.Dims.size() != 3) return;
  // Only the first and last slices are checked.
  for (int32_t k : {0, slices - 1}) {
    for (int32_t r : rows) {
      for (int32_t c : columns) {
        // Column-major order. For example, with a 256 x 256 slice, slice 1, row 0, column 2 is
        // (256 + 2) x 256 = 66048.
        const size_t index = (static_cast<size_t>(k) * width + c) * height + r;
        EXPECT_EQ(v.Values.at(index), Pixel(k, r, c)) << "slice " << k << " row " << r << " column " << c;
      }
    }
  }
}

TEST(MriVolume, SlicesAndTransformations) {
  TFiffBuilder b;
  AddMri(b, 256, 256, 256, 256);
  const auto vars = Convert(b).Vars;
  EXPECT_EQ(ContentNames(vars), "Volume3D slice2MR");
  ExpectVolume(Only(vars, "Volume3D"), 256, 256, 256, {0, 1, 255}, {0, 2, 255});
  const TMatVar& s = Only(vars, "slice2MR");
  // Each transformation's 24 values fill one 3 x 8 page.
  ExpectShape(s, MAT_C_DOUBLE, {3, 8, 256});
  // On the wrong size the indexed reads below would go past the end, so checking stops.
  if (s.Values.size() != 3 * 8 * 256) return;
  // Page 2: columns 1-3 the rotation (row after row in the file), column 4
  // the translation.
  EXPECT_EQ(s.Values[2 * 24 + 0], 200.0);  // rotation (1, 1)
  EXPECT_EQ(s.Values[2 * 24 + 3], 201.0);  // rotation (1, 2)
  // Rotation (2, 1) is the fourth value in the file, 203, since the file stores the rotation row
  // after row.
  EXPECT_EQ(s.Values[2 * 24 + 1], 203.0);  // rotation (2, 1)
  // Index 9 is row 1, column 4: file value 9 follows the nine rotation values.
  EXPECT_EQ(s.Values[2 * 24 + 9], 209.0);  // translation x
}

TEST(MriVolume, PagesFollowTheDataTagsAndSlicesLargerThanTheBufferGoInPieces) {
  struct {
    const char* Name;
    int32_t Width, Height, Transforms, Slices;
  } cases[] = {
      {"more data tags than transformations", 3, 2, 2, 3},
      {"fewer data tags than transformations", 3, 2, 3, 1},
      {"a slice of bands of columns", 2000, 1600, 1, 2},
      {"a column taller than the buffer", 2, 1600000, 1, 1},
  };
  // In each case, Volume3D has one slice per pixel-data tag, and slice2MR has one page per
  // transformation.
  for (const auto& c : cases) {
    TFiffBuilder b;
    AddMri(b, c.Width, c.Height, c.Transforms, c.Slices);
    const auto vars = Convert(b).Vars;
    // Corner pixels of the first and last slices; the 2000 x 1600 and 2 x 1600000 slices both hold
    // 3,200,000 pixels.
    ExpectVolume(Only(vars, "Volume3D"), c.Width, c.Height, c.Slices, {0, c.Height - 1}, {0, c.Width - 1});
    EXPECT_EQ(Only(vars, "slice2MR").Dims, (TDims{3, 8, static_cast<size_t>(c.Transforms)})) << c.Name;
  }
}

TEST(MriVolume, WhatSizesAndTagsAllow) {
  {
    SCOPED_TRACE("a slice of another size: no MRI variable");
    TFiffBuilder b;
    // Two transformations and one 4 x 4 slice; the tag below adds a 4 x 3 slice of 12 bytes.
    AddMri(b, 4, 4, 2, 1);
    b.Tag(kind::MriPixelData, 2, SlicePixels(1, 4, 3));
    // A mismatched slice drops slice2MR as well as the volume.
    EXPECT_EQ(ContentNames(Convert(b).Vars), "");
  }
  {
    SCOPED_TRACE("transformations without pixel data: slice2MR alone");
    TFiffBuilder b;
    AddMri(b, 4, 4, 2, 0);
    EXPECT_EQ(ContentNames(Convert(b).Vars), "slice2MR");
  }
  {
    SCOPED_TRACE("pixel data without transformations: nothing");
    TFiffBuilder b;
    AddMri(b, 4, 4, 0, 2);
    EXPECT_EQ(ContentNames(Convert(b).Vars), "");
  }
  {
    SCOPED_TRACE("slices of the largest sizes a file can name, in small tags: no MRI variable");
    TFiffBuilder b;
    // Maximum width and height with one transformation; the three tags below hold only 4 bytes
    // each.
    AddMri(b, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 1, 0);
    for (int k = 0; k < 3; ++k) b.Tag(kind::MriPixelData, 2, {1, 2, 3, 4});
    EXPECT_EQ(ContentNames(Convert(b).Vars), "");
  }
  {
    SCOPED_TRACE("a slice cut short by the end of the file: no pixels are made up, no MRI variable");
    TFiffBuilder b;
    AddMri(b, 2, 2, 1, 0);
    // Declares 4 bytes but supplies only 3, and the file ends there.
    b.RawTag(kind::MriPixelData, 2, 4, 0, {9, 8, 7});
    EXPECT_EQ(ContentNames(Convert(b).Vars), "");
  }
}

}  // namespace
}  // namespace quorvel
