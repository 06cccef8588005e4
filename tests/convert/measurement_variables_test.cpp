// The measurement-information variables, read back through libmatio.
#include <gtest/gtest.h>
#include <matio.h>

#include "convert/conversion.h"
#include "fiff/tag_kinds.h"
#include "platform/error.h"
#include "support/fiff_builder.h"
#include "support/loaded_fiff.h"
#include "support/mat_reader.h"
#include "raw_fixture.h"

namespace quorvel {
namespace {

using test::LoadBuilt;
using test::TFiffBuilder;
using test::TMatVar;
using test::TTempDir;
using test::ContentNames;
using test::VarNames;
using test::VarsNamed;
using TValues = std::vector<double>;
using TDims = std::vector<size_t>;

// Converts the built file into one MAT-file and reads all its variables.
std::vector<TMatVar> Convert(const TFiffBuilder& b) {
  TTempDir dir;
  auto fiff = LoadBuilt(b, dir);
  TMatWriter writer;
  test::TProgressRecorder progress;
  std::vector<std::string> written;
  try {
    // The 300,000,000-byte maximum keeps these small files in one part, so exactly one MAT-file is
    // expected below.
    written = test::RunConversion(*fiff, 300000000, writer, progress);
  } catch (const TRefusedError& e) {
    // A file of which nothing converts gets no MAT-file: no variables.
    EXPECT_TRUE(std::string(e.what()).starts_with("nothing to convert: ")) << e.what();
    // An empty list lets tests of files without convertible content expect no variable names at
    // all.
    return {};
  }
  // at(0) throws if nothing was written, so the test fails with an exception instead of reading
  // past an empty vector.
  EXPECT_EQ(written.size(), 1u);
  return test::ReadMatFile(written.at(0));
}

// Reports a failure unless exactly one variable has the name. With none it returns an empty
// TMatVar so the caller's checks fail without a crash; with duplicates it returns the first.
TMatVar Only(const std::vector<TMatVar>& vars, const std::string& name) {
  const auto found = VarsNamed(vars, name);
  EXPECT_EQ(found.size(), 1u) << name << " in " << ContentNames(vars);
  return found.empty() ? TMatVar{} : found.front();
}

// Streams the variable's name with each check, so a failure shows which variable differs in class,
// dimensions or values.
void ExpectDouble(const TMatVar& v, const TDims& dims, const TValues& values) {
  EXPECT_EQ(v.ClassType, MAT_C_DOUBLE) << v.Name;
  EXPECT_EQ(v.Dims, dims) << v.Name;
  EXPECT_EQ(v.Values, values) << v.Name;
}

// Twelve location values per channel, (channel * 100 + j) / 4: channel 1 gives 25, 25.25, ...
// 27.75. Quarters are exact in float, so the exact comparison with doubles in ExpectDouble holds.
std::vector<float> Location(int channel) {
  std::vector<float> loc;
  for (int j = 0; j < 12; ++j) loc.push_back(static_cast<float>(channel * 100 + j) / 4);
  return loc;
}

// Big-endian floats followed by a trailer of three 32-bit words (the value count, 1 and 2). Six
// values make 24 + 12 = 36 bytes.
std::vector<uint8_t> VectorTag(const std::vector<float>& values) {
  std::vector<uint8_t> d;
  for (float v : values) TFiffBuilder::PutBEFloat(d, v);
  for (uint32_t w : {static_cast<uint32_t>(values.size()), 1u, 2u}) TFiffBuilder::PutBE32(d, w);
  return d;
}

// A transformation whose 24 values are first, first + 1, ...
std::vector<uint8_t> TransformTag(int32_t from, int32_t to, float first) {
  // Layout: the from and to frame codes, then 24 big-endian floats, 8 + 96 = 104 bytes in all.
  std::vector<uint8_t> d;
  TFiffBuilder::PutBE32(d, static_cast<uint32_t>(from));
  TFiffBuilder::PutBE32(d, static_cast<uint32_t>(to));
  for (int j = 0; j < 24; ++j) TFiffBuilder::PutBEFloat(d, first + static_cast<float>(j));
  return d;
}

TEST(MeasurementVariablesTest, OrderOfVariablesInAConvertedFile) {
  // Birthday, sex code 2 and the measurement date give the age and letter in Examinee. HEAD2MRI is
  // written because its tag comes before the device-to-head one.
  TFiffBuilder b;
  b.Text(kind::FirstName, "Ann").Text(kind::LastName, "Lee").Int(kind::Sex, 2);
  b.Int(kind::BirthDay, 2440661).MeasDate(1110844800);
  b.Tag(kind::CoordTrans, 35, TransformTag(frame::Head, frame::Mri, 0));
  b.Tag(kind::CoordTrans, 35, TransformTag(frame::Device, frame::Head, 0));
  b.Tag(kind::HpiSlopes, 4, {}).Floats(kind::DigPoint, {0, 0, 1, 2, 3});
  b.Tag(kind::ProjVectors, 4, VectorTag({1, 2}));
  b.NChan(2).SFreq(100).ChannelInfo(1, 2, 1, 1, 0, "EEG 001").ChannelInfo(2, 2, 1, 1, 0, "EEG 002");
  b.Ints(kind::BadChannels, {-1, 1});
  b.ShortBuffer({1, 2, 3, 4});
  const auto vars = Convert(b);
  // The existing variables keep their order, the others follow the raw data.
  EXPECT_EQ(VarNames(vars),
            "ChInform PCA_0001 DigitPts HEAD2MRI MEG2HEAD ChanName BadChanl ExamDate Examinee CalXRnge raw_data "
            "ChanLabels ChanTypes ChanUnits CoilTypes FirstSample DigitKinds MeasDateUTC SourceFile MeasId__ Manifest");
  // Names joined by a blank, then age in years, Y, and F for sex code 2.
  EXPECT_EQ(Only(vars, "Examinee").Text, "Ann Lee(35YF)");
  // The expected text shows the date in 24-hour time, nine hours past the UTC midnight of
  // kMeasured20050614-style values.
  EXPECT_EQ(Only(vars, "ExamDate").Text, "2005/03/15 09:00:00");
}

TEST(MeasurementVariablesTest, FileWithoutMeasurementTagsHasRawDataOnly) {
  // Only a channel count and one buffer: no measurement variables, yet calibration, raw data and
  // every trailing variable are still written.
  const auto vars = Convert(TFiffBuilder().NChan(1).ShortBuffer({7}));
  EXPECT_EQ(VarNames(vars),
            "CalXRnge raw_data ChanLabels ChanTypes ChanUnits CoilTypes FirstSample MeasDateUTC SourceFile MeasId__ "
            "Manifest");
}

// --- channel information and channel names ---

struct TChannelCase {
  const char* Name;
  // Scan numbers given to the channels, in tag order.
  std::vector<int32_t> Scans;
  std::vector<int> Accepted;  // indices into Scans
};

// gtest prints each parameter by this name in failure messages instead of its bytes.
void PrintTo(const TChannelCase& c, std::ostream* os) { *os << c.Name; }

class AcceptedChannelsTest : public ::testing::TestWithParam<TChannelCase> {};

TEST_P(AcceptedChannelsTest, ChInformAndChanNameHoldTheAcceptedChannels) {
  const TChannelCase& c = GetParam();
  TFiffBuilder b;
  b.NChan(306);  // the declared count follows the channels written, not this
  for (size_t i = 0; i < c.Scans.size(); ++i) {
    // Each channel is named CH and its index and carries that index's Location, so expected values
    // can be rebuilt from Accepted alone.
    b.ChannelInfo(c.Scans[i], 1, 1, 1, 3012, "CH" + std::to_string(i), Location(static_cast<int>(i)));
  }
  const auto vars = Convert(b);
  TValues locations;
  std::vector<std::string> names;
  for (int i : c.Accepted) {
    for (float v : Location(i)) locations.push_back(v);
    // Names are padded with blanks and cut to eight characters: "CH0" becomes "CH0     ".
    names.push_back(("CH" + std::to_string(i) + "       ").substr(0, 8));
  }
  // Locations are appended channel after channel, which in column-major order makes one 12-value
  // column per accepted channel.
  ExpectDouble(Only(vars, "ChInform"), {12, c.Accepted.size()}, locations);
  const TMatVar chan = Only(vars, "ChanName");
  EXPECT_EQ(chan.ClassType, MAT_C_CELL);
  EXPECT_EQ(chan.Dims, (TDims{1, c.Accepted.size()}));
  EXPECT_EQ(chan.Cells, names);
}

// By outcome: a repeated run of scan numbers keeps only the first; a gap is kept; in {1, 3, 2, 4}
// the 2 after 3 is dropped while 4 is kept; in {0, 7} only the 7 is kept.
INSTANTIATE_TEST_SUITE_P(Cases, AcceptedChannelsTest,
                         ::testing::Values(TChannelCase{"OneSet", {1, 2, 3}, {0, 1, 2}},
                                           TChannelCase{"TwoSetsGiveOne", {1, 2, 3, 1, 2, 3}, {0, 1, 2}},
                                           TChannelCase{"GapInScanNumbers", {1, 2, 5}, {0, 1, 2}},
                                           TChannelCase{"NotAboveTheCount", {1, 3, 2, 4}, {0, 1, 3}},
                                           TChannelCase{"StartsAboveOne", {0, 7}, {1}}));

TEST(ChannelNamesTest, EightCharactersPaddedWithBlanks) {
  TFiffBuilder b;
  for (const char* name : {"MEG 0113", "EEG 001", "MEG 01131", "A\xE9" "B", ""}) {
    // b.Size() grows with every tag added, so each channel gets a larger scan number than the one
    // before.
    b.ChannelInfo(static_cast<int32_t>(b.Size()), 2, 1, 1, 0, name);
  }
  const auto vars = Convert(b);
  // "MEG 01131" is cut to eight, the non-ASCII byte in "A\xE9B" is dropped before padding, and an
  // empty name becomes eight blanks.
  EXPECT_EQ(Only(vars, "ChanName").Cells,
            (std::vector<std::string>{"MEG 0113", "EEG 001 ", "MEG 0113", "AB      ", "        "}));
}

TEST(ChannelNamesTest, WithoutChannelCountTheCellsWrittenAreDeclared) {
  const auto vars = Convert(TFiffBuilder().ChannelInfo(1, 2, 1, 1, 0, "E1").ChannelInfo(2, 2, 1, 1, 0, "E2"));
  // With no NChan tag, the cell array's width is the number of accepted channels, here 2.
  EXPECT_EQ(Only(vars, "ChanName").Dims, (TDims{1, 2}));
}

TEST(ChannelNamesTest, NoChannelsNoVariables) {
  // A channel with scan number 0 alone is not accepted, and the declared count of 4 does not
  // create any channels.
  const auto vars = Convert(TFiffBuilder().ChannelInfo(0, 2, 1, 1, 0, "E0").NChan(4));
  EXPECT_EQ(ContentNames(vars), "");
}

TEST(BadChannelsTest, AmongChannelTagsTheyFollowTheCellArrayInTagOrder) {
  TFiffBuilder b;
  b.Ints(kind::BadChannels, {1});
  b.ChannelInfo(1, 2, 1, 1, 0, "E1").Ints(kind::BadChannels, {2, -3}).ChannelInfo(2, 2, 1, 1, 0, "E2");
  b.Ints(kind::BadChannels, {4}).Ints(kind::BadChannels, {});
  const auto vars = Convert(b);
  // The bad-channel tag before the first channel is written after ChInform. Those after channel
  // tags follow ChanName in tag order.
  EXPECT_EQ(ContentNames(vars), "ChInform BadChanl ChanName BadChanl BadChanl BadChanl");
  const auto bad = VarsNamed(vars, "BadChanl");
  ASSERT_EQ(bad.size(), 4u);
  ExpectDouble(bad[0], {1, 1}, {1});
  ExpectDouble(bad[1], {1, 2}, {2, -3});
  ExpectDouble(bad[2], {1, 1}, {4});
  // An empty bad-channel tag still gives a variable, of 1 by 0.
  ExpectDouble(bad[3], {1, 0}, {});
}

// --- variables larger than the assembly buffer ---

TEST(LargeVariablesTest, WrittenInPiecesWithAllValues) {
  constexpr int kValues = 400003;  // 3,200,024 data bytes: more than MatBuffer
  std::vector<float> vector_values(kValues);
  std::vector<int32_t> bad_values(kValues);
  for (int i = 0; i < kValues; ++i) {
    // i % 1000 - 0.5 is exact in float, so the doubles read back compare equal.
    vector_values[static_cast<size_t>(i)] = static_cast<float>(i % 1000) - 0.5f;
    bad_values[static_cast<size_t>(i)] = i - 7;
  }
  TFiffBuilder b;
  b.Tag(kind::ProjVectors, 4, VectorTag(vector_values)).Ints(kind::BadChannels, bad_values);
  const auto vars = Convert(b);
  TValues expected_vector(vector_values.begin(), vector_values.end());
  TValues expected_bad(bad_values.begin(), bad_values.end());
  // Projection vectors come out as one column and bad channels as one row, both with all 400,003
  // values.
  ExpectDouble(Only(vars, "PCA_0001"), {kValues, 1}, expected_vector);
  ExpectDouble(Only(vars, "BadChanl"), {1, kValues}, expected_bad);
}

// --- projection vectors ---

TEST(ProjectionVectorsTest, OnePerTagUntilTheSamplingFrequency) {
  TFiffBuilder b;
  // Each projection tag gives its own PCA variable, numbered in tag order.
  b.Tag(kind::ProjVectors, 4, VectorTag({1, 2, 3, 4, 5, 6}));  // 36 bytes
  b.Tag(kind::ProjVectors, 4, VectorTag({-1.5f}));
  // Eight bytes cannot hold the 12-byte trailer, yet PCA_0003 is still written, as 0 by 1.
  b.Tag(kind::ProjVectors, 4, {0, 0, 0, 0, 0, 0, 0, 0});  // too short for its trailer
  // Projection tags after the sampling frequency are not converted, so no PCA_0004.
  b.SFreq(1000).Tag(kind::ProjVectors, 4, VectorTag({9}));
  const auto vars = Convert(b);
  EXPECT_EQ(ContentNames(vars), "PCA_0001 PCA_0002 PCA_0003");
  ExpectDouble(vars.at(0), {6, 1}, {1, 2, 3, 4, 5, 6});
  ExpectDouble(vars.at(1), {1, 1}, {-1.5});
  ExpectDouble(vars.at(2), {0, 1}, {});
}

// --- digitised points ---

TEST(DigitizedPointsTest, PointsAfterTheFirstSlopesColumnByAxis) {
  TFiffBuilder b;
  b.Floats(kind::DigPoint, {0, 0, 90, 91, 92});  // before the slopes: not taken
  b.Tag(kind::HpiSlopes, 4, {});
  b.Floats(kind::DigPoint, {0, 0, 1, 2, 3}).Floats(kind::DigPoint, {0, 0, 4, 5, 6});
  b.Tag(kind::HpiSlopes, 4, {}).Floats(kind::DigPoint, {0, 0, 7, 8, 9});
  // One column per point and one row per axis: x of the three points first (1, 4, 7). Points after
  // a second slopes tag are still taken.
  ExpectDouble(Only(Convert(b), "DigitPts"), {3, 3}, {1, 4, 7, 2, 5, 8, 3, 6, 9});
}

TEST(DigitizedPointsTest, AllPointsBeforeTheSlopesGiveNoVariable) {
  // Every point precedes the first slopes tag, so nothing is taken and no variable is written.
  const auto vars = Convert(TFiffBuilder().Floats(kind::DigPoint, {0, 0, 1, 2, 3}).Tag(kind::HpiSlopes, 4, {}));
  EXPECT_EQ(ContentNames(vars), "");
}

// --- transformations ---

TEST(TransformationsTest, WhichAreWritten) {
  struct TCase {
    std::vector<std::pair<int32_t, int32_t>> Tags;
    std::string Names;
  };
  // By outcome: head-to-MRI is written only while it precedes device-to-head; repeated head-to-MRI
  // tags are all written but a second device-to-head is not; other frame pairs give nothing.
  const TCase cases[] = {
      {{{frame::Device, frame::Head}, {frame::Head, frame::Mri}}, "MEG2HEAD"},
      {{{frame::Head, frame::Mri}, {frame::Device, frame::Head}}, "HEAD2MRI MEG2HEAD"},
      {{{frame::Head, frame::Mri}, {frame::Head, frame::Mri}, {frame::Device, frame::Head},
        {frame::Device, frame::Head}},
       "HEAD2MRI HEAD2MRI MEG2HEAD"},
      {{{frame::Mri, frame::MriSlice}, {frame::Head, frame::Device}, {frame::Mri, frame::Head}}, ""},
  };
  for (const TCase& c : cases) {
    TFiffBuilder b;
    // First value 1, so each transformation holds 1 to 24.
    for (const auto& [from, to] : c.Tags) b.Tag(kind::CoordTrans, 35, TransformTag(from, to, 1));
    EXPECT_EQ(ContentNames(Convert(b)), c.Names);
  }
}

TEST(TransformationsTest, ThreeByEightLayout) {
  const auto vars =
      Convert(TFiffBuilder().Tag(kind::CoordTrans, 35, TransformTag(frame::Device, frame::Head, 1)));
  // Rotation (1..9 row by row) in columns 1-3, translation 10..12 in column 4,
  // inverse rotation (13..21) in columns 5-7, inverse translation in column 8.
  ExpectDouble(Only(vars, "MEG2HEAD"), {3, 8},
               {1, 4, 7, 2, 5, 8, 3, 6, 9, 10, 11, 12, 13, 16, 19, 14, 17, 20, 15, 18, 21, 22, 23, 24});
}

// --- examination date and examinee ---

TEST(ExamDateTest, OnePerDateTag) {
  // Each date tag gives its own ExamDate, in tag order.
  const auto vars = Convert(TFiffBuilder().MeasDate(1098330000).MeasDate(-32400));
  const auto dates = VarsNamed(vars, "ExamDate");
  ASSERT_EQ(dates.size(), 2u);
  EXPECT_EQ(dates[0].ClassType, MAT_C_CHAR);
  // Nineteen characters, the length of "yyyy/mm/dd hh:mm:ss"; the second date is expected as a
  // date alone.
  EXPECT_EQ(dates[0].Dims, (TDims{1, 19}));
  EXPECT_EQ(dates[0].Text, "2004/10/21 12:40:00");
  EXPECT_EQ(dates[1].Text, "1970/01/01");
}

// Which date tags are the recording's: integer tags of at least the seconds,
// at top level or directly in the measurement's blocks.
TEST(ExamDateTest, TheRecordingsOwnDatesOnly) {
  // Appends a block of the given kind, holding one date tag, after whatever b already holds.
  const auto in_block = [](int32_t block, TFiffBuilder b, int32_t seconds) -> TFiffBuilder {
    return b.Int(kind::BlockStart, block).MeasDate(seconds).Int(kind::BlockEnd, block);
  };
  struct TCase {
    const char* Name;
    TFiffBuilder File;
    std::vector<std::string> Dates;
  };
  // By outcome: a plain integer date or one in block 101 is taken; a short two-byte tag, a tag of
  // doubles, a date in block 901 inside 101, and one in block 3810 give no ExamDate.
  const TCase cases[] = {
      {"seconds alone", TFiffBuilder().Int(kind::MeasDate, 1098330000), {"2004/10/21 12:40:00"}},
      {"two bytes of a date", TFiffBuilder().RawTag(kind::MeasDate, 3, 2, 0, {1, 2}).NChan(1), {}},
      {"an origin time in doubles", TFiffBuilder().Tag(kind::MeasDate, 5, std::vector<uint8_t>(16)).NChan(1), {}},
      {"in the measurement information", in_block(101, TFiffBuilder(), -32400), {"1970/01/01"}},
      {"in processing records", in_block(901, in_block(101, TFiffBuilder(), -32400), 1098330000), {"1970/01/01"}},
      {"in annotations", in_block(3810, TFiffBuilder().NChan(1), 0), {}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> dates;
    for (const TMatVar& v : VarsNamed(Convert(c.File), "ExamDate")) dates.push_back(v.Text);
    EXPECT_EQ(dates, c.Dates) << c.Name;
  }
}

struct TExamineeCase {
  const char* Name;
  TFiffBuilder File;
  // Expected Examinee text, or nullptr when no Examinee variable may exist.
  const char* Text;  // nullptr: no variable
};

void PrintTo(const TExamineeCase& c, std::ostream* os) { *os << c.Name; }

class ExamineeTest : public ::testing::TestWithParam<TExamineeCase> {};

TEST_P(ExamineeTest, Text) {
  const auto vars = Convert(GetParam().File);
  const auto found = VarsNamed(vars, "Examinee");
  if (GetParam().Text == nullptr) {
    EXPECT_TRUE(found.empty());
    return;
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].ClassType, MAT_C_CHAR);
  EXPECT_EQ(found[0].Text, GetParam().Text);
}

constexpr int32_t kJulian19700615 = 2440753;
constexpr int32_t kMeasured20050614 = 1118707200;  // 00:00 UTC, shown 09:00
// One day later, so the age the same birthday gives rises from 34 to 35.
constexpr int32_t kMeasured20050615 = kMeasured20050614 + 86400;

// First and last names only; each case appends the tags it tests.
TFiffBuilder Person() { return TFiffBuilder().Text(kind::FirstName, "John").Text(kind::LastName, "Doe"); }

// Later tags of the same kind replace earlier ones. A last name alone keeps the leading blank,
// blank or control-character names give no variable, and the age is left out without a known
// birthday, sex and date.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExamineeTest,
    ::testing::Values(
        TExamineeCase{"Age34", Person().Int(kind::BirthDay, kJulian19700615).Int(kind::Sex, 1).MeasDate(kMeasured20050614),
                      "John Doe(34YM)"},
        TExamineeCase{"Age35", Person().MeasDate(kMeasured20050615).Int(kind::Sex, 1).Int(kind::BirthDay, kJulian19700615),
                      "John Doe(35YM)"},
        TExamineeCase{"FemaleMiddleName",
                      Person().Text(kind::MiddleName, "Q").Int(kind::Sex, 2).Int(kind::BirthDay, kJulian19700615)
                          .MeasDate(kMeasured20050615),
                      "John Q Doe(35YF)"},
        TExamineeCase{"OtherSexCode", Person().Int(kind::Sex, 9).Int(kind::BirthDay, kJulian19700615).MeasDate(kMeasured20050615),
                      "John Doe(35Y?)"},
        TExamineeCase{"BirthdayWithoutSex", Person().Int(kind::BirthDay, kJulian19700615).MeasDate(kMeasured20050615),
                      "John Doe(35Y)"},
        TExamineeCase{"LastValuesWin",
                      Person().Int(kind::Sex, 2).MeasDate(0).Text(kind::FirstName, "Jo").Int(kind::Sex, 1)
                          .Int(kind::BirthDay, kJulian19700615).MeasDate(kMeasured20050615),
                      "Jo Doe(35YM)"},
        TExamineeCase{"NamesOnly", Person().MeasDate(kMeasured20050615), "John Doe"},
        TExamineeCase{"SexWithoutBirthday", Person().Int(kind::Sex, 1).MeasDate(kMeasured20050615), "John Doe"},
        TExamineeCase{"BirthdayWithoutMeasurement", Person().Int(kind::Sex, 1).Int(kind::BirthDay, kJulian19700615), "John Doe"},
        TExamineeCase{"UnknownBirthday", Person().Int(kind::Sex, 1).Int(kind::BirthDay, 0).MeasDate(kMeasured20050615),
                      "John Doe"},
        // Measured in January 1970, born in June 1970: an age of -1 is left out.
        TExamineeCase{"AgeMinusOne", Person().Int(kind::BirthDay, kJulian19700615).MeasDate(0).Int(kind::Sex, 1),
                      "John Doe"},
        TExamineeCase{"LastNameOnly", TFiffBuilder().Text(kind::LastName, "Doe"), " Doe"},
        TExamineeCase{"NoNames", TFiffBuilder().Int(kind::Sex, 1).MeasDate(0), nullptr},
        // The age is reckoned from the recording's date, not a later step's.
        TExamineeCase{"AgeFromTheRecordingsDate",
                      Person().Int(kind::BirthDay, kJulian19700615).Int(kind::Sex, 1).MeasDate(kMeasured20050614)
                          .Int(kind::BlockStart, 900).Int(kind::BlockStart, 901).MeasDate(kMeasured20050615)
                          .Int(kind::BlockEnd, 901).Int(kind::BlockEnd, 900),
                      "John Doe(34YM)"},
        TExamineeCase{"BlankNames", TFiffBuilder().Text(kind::FirstName, " ").Text(kind::LastName, "\x01"), nullptr}));

}  // namespace
}  // namespace quorvel
