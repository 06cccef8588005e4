// The summary report, section by section, from files built tag by tag.
#include <gtest/gtest.h>

#include <filesystem>

#include "fiff/fiff.h"
#include "fiff/tag_kinds.h"
#include "support/loaded_fiff.h"

namespace quorvel {
namespace {

using test::LoadBuilt;
using test::TFiffBuilder;
using test::TTempDir;
using TLines = std::vector<std::string>;

// 2005-03-15 00:00:00 UTC, shown as 2005/03/15 09:00:00.
constexpr int32_t kMeasured20050315 = 1110844800;
// Both birthday values are day numbers one apart, so with the same measured date one case expects
// age 34 and the other 35.
constexpr int32_t kJulian19700316 = 2440662;
constexpr int32_t kJulian19700315 = 2440661;

// The summary's lines after the size line (which names the temporary path).
TLines SummaryBody(const TFiffBuilder& b) {
  // dir is declared first so that it is destroyed last, after the loaded file that lives in it.
  TTempDir dir;
  auto fiff = LoadBuilt(b, dir);
  const TLines lines = test::SummaryLines(*fiff);
  // Drops the size line, whose path changes with each temporary directory. The summary must have
  // at least one line, since begin() + 1 on an empty vector is undefined.
  return TLines(lines.begin() + 1, lines.end());
}

TEST(SummarySizeLineTest, MemoryModeInKilobytesWithOneDecimal) {
  TTempDir dir;
  // 52 bytes go to the identifier and the one tag's header, so the whole file is 10,485,760 bytes,
  // and 10,485,760 / 1024 = 10,240.0 kB.
  const std::vector<uint8_t> filler(10485760 - 52);
  auto fiff = LoadBuilt(TFiffBuilder().Tag(999, 0, filler), dir, "run1.fif");
  const TLines lines = test::SummaryLines(*fiff);
  ASSERT_FALSE(lines.empty());
  // A file held in memory shows the full path, then its size in kB with thousands separators and
  // one decimal.
  EXPECT_EQ(lines[0], dir.File("run1.fif") + " (10,240.0kB) is loaded.");
}

TEST(SummarySizeLineTest, DiskModeInWholeKilobytes) {
  TTempDir dir;
  const std::string path = dir.File("big.fif");
  // A sparse 600,000,000-byte file: the identifier and one tag covering the rest.
  TFiffBuilder().RawTag(999, 0, 600000000 - 52, 0, {}).WriteTo(path);
  // resize_file extends the file to the size the tag's header claims without writing those bytes.
  std::filesystem::resize_file(path, 600000000);
  TFiff fiff;
  ASSERT_NO_THROW(fiff.LoadFile(path));
  // A file of this size is read from disk rather than into memory, and that changes the size
  // line's form.
  ASSERT_TRUE(fiff.OnDisk());
  // 600,000,000 / 1024 = 585,937.5, shown as 585,938 in whole KB with a capital K. The zero-filled
  // tag gives no section, so the size line is the only line.
  EXPECT_EQ(test::SummaryLines(fiff), TLines{path + " (585,938KB) is loaded on FileStream."});
}

TEST(SummaryTest, RepeatedCallsGiveTheSameLines) {
  TTempDir dir;
  auto fiff = LoadBuilt(TFiffBuilder().MeasDate(0).Text(kind::FirstName, "Ann"), dir);
  const TLines first = test::SummaryLines(*fiff);
  // A second call giving equal lines shows that one summary leaves nothing behind that alters the
  // next.
  EXPECT_EQ(test::SummaryLines(*fiff), first);
  // Five lines: the size line, a blank, the header, the measured date and the name line.
  EXPECT_EQ(first.size(), 5u);
}

// --- general information ---

struct TGeneralCase {
  const char* Name;
  // The file's tags after the identifier.
  TFiffBuilder File;
  // The summary's lines after the size line.
  TLines Lines;
};

// Lets gtest print a case by its name in failure messages rather than by the bytes of the struct.
void PrintTo(const TGeneralCase& c, std::ostream* os) { *os << c.Name; }

class GeneralSectionTest : public ::testing::TestWithParam<TGeneralCase> {};

// Each case compares the whole body, so an extra or a missing line fails it too.
TEST_P(GeneralSectionTest, Lines) { EXPECT_EQ(SummaryBody(GetParam().File), GetParam().Lines); }

// Each measurement date tag starts its own block: a blank line, this header and the date line.
const char* const kHeader = "****** general information ******";

// Only a file with a first name gets a name line, as NoFirstNameNoNameLine checks.
TFiffBuilder Names() { return TFiffBuilder().Text(kind::FirstName, "John").Text(kind::LastName, "Doe"); }

// The name line runs first, middle and last name, then "by" and the experimenter, then sex and
// handedness. Sex is M for 1 and F for 2, and handedness is (R) for 1 and (L) for 2. The age is
// written where the later of the birthday and date tags lies. A name line with no date tag comes
// alone, without a blank or header. A date of -32400 seconds, shown as midnight of 1970/01/01, is
// listed without a time.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralSectionTest,
    ::testing::Values(
        TGeneralCase{"Age34DayBeforeBirthday",
                     Names().MeasDate(kMeasured20050315).Int(kind::BirthDay, kJulian19700316),
                     {"", kHeader, "measured date = 2005/03/15 09:00:00", "John Doe 34"}},
        TGeneralCase{"Age35OnBirthday",
                     Names().Int(kind::BirthDay, kJulian19700315).MeasDate(kMeasured20050315),
                     {"", kHeader, "measured date = 2005/03/15 09:00:00", "John Doe 35"}},
        // 20:00 UTC on the 14th is shown on the 15th: the shown day counts.
        TGeneralCase{"AgeFromShiftedDay",
                     Names().MeasDate(kMeasured20050315 - 4 * 3600)
                         .Int(kind::BirthDay, kJulian19700315),
                     {"", kHeader, "measured date = 2005/03/15 05:00:00", "John Doe 35"}},
        TGeneralCase{"AgeWhereTheLaterDateLies",
                     Names()
                         .MeasDate(kMeasured20050315)
                         .Text(kind::Experimenter, "Kim")
                         .Int(kind::BirthDay, kJulian19700315)
                         .Int(kind::Sex, 1)
                         .Int(kind::Hand, 2),
                     {"", kHeader, "measured date = 2005/03/15 09:00:00", "John Doe by Kim 35M(L)"}},
        TGeneralCase{"AgeLastWhenMeasuredLast",
                     Names()
                         .Text(kind::Experimenter, "Kim")
                         .Int(kind::BirthDay, kJulian19700315)
                         .Int(kind::Sex, 1)
                         .Int(kind::Hand, 2)
                         .MeasDate(kMeasured20050315),
                     {"", kHeader, "measured date = 2005/03/15 09:00:00", "John Doe by Kim M(L)35"}},
        TGeneralCase{"MiddleNameFemaleRightHanded",
                     Names().Text(kind::MiddleName, "Q").Int(kind::Sex, 2).Int(kind::Hand, 1),
                     {"John Q DoeF(R)"}},
        // Files store 0 for an unknown birthday: no date, no age.
        TGeneralCase{"UnknownBirthdayGivesNoAge",
                     Names().MeasDate(kMeasured20050315).Int(kind::BirthDay, 0),
                     {"", kHeader, "measured date = 2005/03/15 09:00:00", "John Doe "}},
        TGeneralCase{"NoFirstNameNoNameLine",
                     TFiffBuilder().Text(kind::LastName, "Doe").Int(kind::Sex, 1).MeasDate(-32400),
                     {"", kHeader, "measured date = 1970/01/01"}},
        TGeneralCase{"HeaderPerDateTag",
                     TFiffBuilder().MeasDate(0).MeasDate(3600),
                     {"", kHeader, "measured date = 1970/01/01 09:00:00", "", kHeader,
                      "measured date = 1970/01/01 10:00:00"}},
        // Older converters write the seconds alone.
        TGeneralCase{"DateOfSecondsAlone",
                     Names().Int(kind::MeasDate, kMeasured20050315).Int(kind::BirthDay, kJulian19700316),
                     {"", kHeader, "measured date = 2005/03/15 09:00:00", "John Doe 34"}},
        // A processing record's date is when that step ran: neither the
        // measured date nor the day the age is reckoned from.
        TGeneralCase{"ProcessingRecordsKeepTheirDates",
                     Names()
                         .Int(kind::BlockStart, 100)
                         .Int(kind::BlockStart, 101)
                         .MeasDate(kMeasured20050315)
                         .Int(kind::BlockEnd, 101)
                         .Int(kind::BlockStart, 900)
                         .Int(kind::BlockStart, 901)
                         .MeasDate(kMeasured20050315 + 3 * 365 * 86400)
                         .Int(kind::BlockEnd, 901)
                         .Int(kind::BlockEnd, 900)
                         .Int(kind::BlockEnd, 100)
                         .Int(kind::BirthDay, kJulian19700316),
                     {"", kHeader, "measured date = 2005/03/15 09:00:00", "John Doe 34"}}));

// --- projections ---

std::vector<uint8_t> VectorData(int values) {
  // PutBE32 appends, so VectorData(306) is 1,224 zero bytes followed by the words 306, 1 and 2.
  // The summary shows that tag's dimensions as [306x1].
  std::vector<uint8_t> d(static_cast<size_t>(values) * 4);
  for (int32_t v : {values, 1, 2}) TFiffBuilder::PutBE32(d, static_cast<uint32_t>(v));
  return d;
}

TEST(ProjectionSectionTest, VectorsAfterANameListUntilTheSamplingFrequency) {
  // Vectors count only after a name list, and each name list serves one vector tag. A Comment or
  // Name tag sets the label. With no new label, the next vectors are appended to the previous
  // line's text. Vectors before the first name list, and anything after the sampling frequency,
  // are skipped.
  const TFiffBuilder b = TFiffBuilder()
                             .Tag(kind::ProjVectors, 4, VectorData(5))  // before any name list
                             .Tag(kind::ProjChNameList, 10, {})
                             .Text(kind::Comment, "PCA-v1")
                             .Tag(kind::ProjVectors, 4, VectorData(306))
                             .Tag(kind::ProjVectors, 4, VectorData(7))  // name list used up
                             .Tag(kind::ProjChNameList, 10, {})
                             .Tag(kind::ProjVectors, 4, VectorData(2))  // keeps the earlier bracket
                             .Tag(kind::ProjChNameList, 10, {})
                             .Text(kind::Name, "PCA-v3")
                             .Tag(kind::ProjVectors, 4, VectorData(3))
                             .SFreq(1000)
                             .Tag(kind::ProjChNameList, 10, {})
                             .Tag(kind::ProjVectors, 4, VectorData(9));
  // The tags of 5, 7 and 9 values give no line and leave no bracket on any other line.
  EXPECT_EQ(SummaryBody(b), (TLines{"", "****** SSP informatin ******", "PCA-v1 [306x1]",
                                    "PCA-v1 [306x1] [2x1]", "PCA-v3 [3x1]"}));
}

// --- digitised points ---

TFiffBuilder& Points(TFiffBuilder& b, const std::vector<int32_t>& kinds) {
  // Each point tag holds five words: the point's kind first and four zeros, so only the kind
  // varies between points.
  for (int32_t k : kinds) b.Ints(kind::DigPoint, {k, 0, 0, 0, 0});
  return b;
}

TEST(DigitizedPointSectionTest, CountsPointsAfterTheFirstSlopes) {
  struct TCase {
    // Kinds of the points written before and after the slopes tag.
    std::vector<int32_t> Before, After;
    // Whether the slopes tag is written at all.
    bool Slopes;
    TLines Lines;
  };
  const TCase cases[] = {
      {{}, {1, 1, 1, 2, 2, 2, 2, 3}, true,
       {"", "****** digitized points informatin ******", "cardinal=3,HPI=4,EEG=1"}},
      {{1, 1, 1, 2, 2, 2, 2, 3}, {}, true, {}},
      {{}, {1, 1, 1, 2, 2, 2, 2, 3}, false, {}},
      {{1}, {4, 9, 2}, true, {"", "****** digitized points informatin ******", ",HPI=1,extra=1,\?\?\?=1"}},
  };
  for (const TCase& c : cases) {
    TFiffBuilder b;
    Points(b, c.Before);
    // The slopes tag's payload is empty; only its place in the file matters to the count.
    if (c.Slopes) b.Tag(kind::HpiSlopes, 4, {});
    Points(b, c.After);
    EXPECT_EQ(SummaryBody(b), c.Lines);
  }
}

// --- channels ---

struct TChannels {
  // Number of consecutive channels with this kind and coil.
  int Count;
  int32_t Kind;
  int32_t Coil;
};

// Scan numbers run on from scanStart across all sets, so no two channels from one call share a
// scan number.
TFiffBuilder ChannelFile(const std::vector<TChannels>& sets, int scanStart = 1) {
  TFiffBuilder b;
  int scan = scanStart;
  for (const TChannels& s : sets) {
    for (int i = 0; i < s.Count; ++i) b.ChannelInfo(scan++, s.Kind, 1, 1, s.Coil, "CH");
  }
  return b;
}

TEST(ChannelSectionTest, CountTextReplaceAndAppendRules) {
  struct TCase {
    std::vector<TChannels> Sets;
    std::string Text;
  };
  const TCase cases[] = {
      {{{204, 1, 3012}, {102, 1, 3022}, {9, 3, 0}, {60, 2, 0}}, "PLA=204,MAG=102,STI=9,EEG=60"},
      {{{122, 1, 2}}, "NM-122=122"},
      {{{2, 1, 2}, {3, 1, 3012}, {1, 1, 3022}}, "PLA=3,MAG=1"},  // PLA replaces NM-122
      {{{3, 2, 0}}, ",EEG=3"},
      {{{1, 1, 3022}, {2, 1000, 0}, {1, 1001, 0}, {1, 7, 0}}, "dip=2,gof=1,\?\?\?=1"},  // dip replaces
      // Planar gradiometers and magnetometers of every system in use.
      {{{1, 1, 3011}, {1, 1, 3013}, {1, 1, 3014}, {1, 1, 3015}, {2, 1, 3024}, {1, 1, 3021}, {1, 1, 3025}},
       "PLA=4,MAG=4"},
      {{{1, 1, 3016}, {1, 1, 3026}}, ",\?\?\?=2"},  // MEG coils of no named group
  };
  for (const TCase& c : cases) {
    const TLines lines = SummaryBody(ChannelFile(c.Sets));
    // No bad channel tag is written, so every case ends with the no-bad-channel line.
    EXPECT_EQ(lines, (TLines{"", "****** channel informatin ******", c.Text, "no bad channel"}));
  }
}

TEST(ChannelSectionTest, RepeatedChannelSetIsNotCountedAgain) {
  // 204 + 102 + 9 + 60 = 375 channels, numbered 1 to 375.
  TFiffBuilder b = ChannelFile({{204, 1, 3012}, {102, 1, 3022}, {9, 3, 0}, {60, 2, 0}});
  // A second set of 375 EEG channels reuses scan numbers 1 to 375. The count line stays as before
  // rather than reading EEG=435.
  for (int scan = 1; scan <= 375; ++scan) b.ChannelInfo(scan, 2, 1, 1, 0, "CH");
  EXPECT_EQ(SummaryBody(b).at(2), "PLA=204,MAG=102,STI=9,EEG=60");
}

TEST(ChannelSectionTest, BadChannelPositions) {
  struct TCase {
    std::vector<std::vector<int32_t>> Tags;
    std::string Line;
  };
  std::vector<int32_t> long_tag(1200, 0);  // only the first 1,000 entries are kept
  std::string all;
  // Positions 1 to 1,000, each followed by a space, matching the trailing space the line keeps.
  for (int i = 1; i <= 1000; ++i) all += std::to_string(i) + " ";
  // Entries other than -1 are listed by position counted from one, and -999 ends the list. A later
  // tag overwrites entries from the start and keeps those past its end, so {1, 2, 3} then {-1}
  // lists 2 and 3.
  const TCase cases[] = {
      {{{-1, 5, -1, 7}}, "bad channel: 2 4 "},
      {{{-1, -1}}, "no bad channel"},
      {{}, "no bad channel"},
      {{{1, 2, 3}, {-1}}, "bad channel: 2 3 "},  // a shorter tag leaves later entries
      {{{4, -999, 6}}, "bad channel: 1 "},       // the list ends at an unused slot
      {{long_tag}, "bad channel: " + all},
  };
  for (const TCase& c : cases) {
    // Two EEG channels give the section: a blank, the header, the count line and then the
    // bad-channel line at index 3.
    TFiffBuilder b = ChannelFile({{2, 2, 0}});
    for (const auto& values : c.Tags) b.Ints(kind::BadChannels, values);
    EXPECT_EQ(SummaryBody(b).at(3), c.Line);
  }
}

TEST(ChannelSectionTest, NoChannelsNoSectionEvenWithBadChannels) {
  // Bad channels alone, with no channel info, give no section, so the body is empty.
  EXPECT_EQ(SummaryBody(TFiffBuilder().Ints(kind::BadChannels, {1, 2})), TLines{});
}

// --- raw data ---

TFiffBuilder& Buffers(TFiffBuilder& b, int count, int channels, int samples) {
  // Writes count buffers, each of channels * samples 16-bit zeros.
  const std::vector<int16_t> data(static_cast<size_t>(channels * samples));
  for (int i = 0; i < count; ++i) b.ShortBuffer(data);
  return b;
}

TEST(RawDataSectionTest, TotalSecondsFiltersAndSkip) {
  TFiffBuilder b;
  // The band line shows 0.1 and 330; the low pass of 0 and the later 100 and 3 do not appear in
  // it.
  b.NChan(306).SFreq(10).Float(kind::LowPass, 0).Float(kind::HighPass, 0.1f).Float(kind::LowPass, 330);
  // Of the two skips the -1 is shown, as the unsigned 32-bit value 4,294,967,295.
  b.Float(kind::LowPass, 100).Float(kind::HighPass, 3).Int(kind::DataSkip, 5).Int(kind::DataSkip, -1);
  // 15 buffers of 122,400 bytes: 200 samples each, 3,000 samples at 10 Hz.
  Buffers(b, 15, 306, 200);
  b.SFreq(1000);  // after the buffers: changes nothing
  // 3,000 samples / 10 Hz = 300.0 sec.
  EXPECT_EQ(SummaryBody(b), (TLines{"", "****** raw data ******", "bandpass filter(0.100...330.000Hz)",
                                    "Total 300.0 sec", "data skip is 4294967295"}));
}

TEST(RawDataSectionTest, BufferAfterChannelCountZeroIsLeftOut) {
  TFiffBuilder b;
  // Under a channel count of 0 the two buffers written next add no seconds.
  b.NChan(0).SFreq(100);
  Buffers(b, 2, 4, 50);
  b.NChan(4);
  Buffers(b, 1, 4, 50);
  // Only the buffer after NChan(4) counts: 4 * 50 values / 4 channels = 50 samples, and 50 / 100
  // Hz = 0.5 sec. Index 3 follows the blank, the header and the band line.
  EXPECT_EQ(SummaryBody(b).at(3), "Total 0.5 sec");

  TFiffBuilder only_zero;
  only_zero.NChan(0);
  Buffers(only_zero, 1, 2, 10);
  // Buffers met only under a channel count of 0 give no section at all.
  EXPECT_EQ(SummaryBody(only_zero), TLines{});
}

TEST(RawDataSectionTest, NoBuffersNoSection) {
  // A channel count, a rate and a low pass without any buffer give no raw data section.
  EXPECT_EQ(SummaryBody(TFiffBuilder().NChan(2).SFreq(100).Float(kind::LowPass, 40)), TLines{});
}

// --- averages ---

TFiffBuilder& AveChannels(TFiffBuilder& b, int n) {
  // A run of n AveData tags, two floats each, gives one average line.
  for (int i = 0; i < n; ++i) b.Floats(kind::AveData, {0, 0});
  return b;
}

// Nave and the first and last samples carry over to later averages, so HPI4 repeats 40ave and the
// range. A label serves one line only, so the last average, with no new label, begins with a
// blank.
TEST(AverageSectionTest, OneLinePerAverageWithGoodnessForCoils) {
  TFiffBuilder b;
  // HPI n compares the nth goodness value with the limit: 0.995 > 0.98 for HPI2, 0.98 = 0.98 for
  // HPI3 and 0.5 < 0.98 for HPI4, all shown as percentages.
  b.SFreq(1000).Floats(kind::HpiGoodness, {0.981f, 0.995f, 0.98f, 0.5f}).Float(kind::HpiGoodnessLimit, 0.98f);
  b.Float(kind::HighPass, 0.1f).Float(kind::LowPass, 330);
  // At 1000 Hz, samples -100 and 400 are -100.0 and 400.0 msec.
  b.Int(kind::HpiCoilNo, 2).Int(kind::Nave, 50).Int(kind::FirstSample, -100).Int(kind::LastSample, 400);
  AveChannels(b, 3);
  b.Int(kind::HpiCoilNo, 3).Int(kind::Nave, 40);
  AveChannels(b, 2);
  b.Int(kind::HpiCoilNo, 4);
  AveChannels(b, 1);
  // Time range from the sample count and first time when first >= last.
  b.Text(kind::Comment, "Left").Int(kind::Nave, 7).Int(kind::FirstSample, 0).Int(kind::LastSample, 0);
  // The range runs from -0.1 s to -0.1 + (501 - 1) / 1000 = 0.4 s, the same -100.0...400.0 msec as
  // before.
  b.Int(kind::AveSamples, 501).Float(kind::FirstTime, -0.1f);
  AveChannels(b, 2);
  b.Int(kind::Nave, 8).Int(kind::HpiCoilNo, 7);  // no GOF beyond HPI6
  AveChannels(b, 1);
  b.Int(kind::Nave, 9);  // no new label: the line begins with the blank
  AveChannels(b, 1);
  EXPECT_EQ(SummaryBody(b),
            (TLines{"", "****** averaged informatin ******", "bandpass filter(0.100...330.000Hz)",
                    "HPI2 -100.0...400.0msec(50ave 1000.000Hz)   GOF 99.50% > 98.00%",
                    "HPI3 -100.0...400.0msec(40ave 1000.000Hz)   GOF 98.00% = 98.00%",
                    "HPI4 -100.0...400.0msec(40ave 1000.000Hz)   GOF 50.00% < 98.00%",
                    "Left -100.0...400.0msec(7ave 1000.000Hz)",
                    "HPI7 -100.0...400.0msec(8ave 1000.000Hz)",
                    " -100.0...400.0msec(9ave 1000.000Hz)"}));
}

TEST(AverageSectionTest, GoodnessBeyondTenValuesIsIgnored) {
  // Fourteen values: the first is 0.99 and the rest are 0.5.
  std::vector<float> values(14, 0.5f);
  values[0] = 0.99f;
  TFiffBuilder b;
  b.SFreq(100).Floats(kind::HpiGoodness, values).Int(kind::HpiCoilNo, 1).Int(kind::Nave, 1);
  b.Int(kind::LastSample, 10);
  AveChannels(b, 1);
  // HPI1 shows the first value, 99.00%, against a limit shown as 100.00% with no limit tag
  // written. The last sample 10 at 100 Hz gives 100.0 msec, and the unset first sample gives 0.0.
  EXPECT_EQ(SummaryBody(b).at(2), "HPI1 0.0...100.0msec(1ave 100.000Hz)   GOF 99.00% < 100.00%");
}

TEST(AverageSectionTest, BandLineBeforeTheNextAverageAfterALowPass) {
  TFiffBuilder b;
  b.SFreq(100).Int(kind::Nave, 1).Int(kind::LastSample, 10);
  AveChannels(b, 1);
  // A low pass met after an average puts a new band line before the next average's line, here with
  // a high pass of 0.
  b.Float(kind::LowPass, 40).Int(kind::Nave, 2);
  AveChannels(b, 1);
  EXPECT_EQ(SummaryBody(b), (TLines{"", "****** averaged informatin ******", " 0.0...100.0msec(1ave 100.000Hz)",
                                    "bandpass filter(0.000...40.000Hz)", " 0.0...100.0msec(2ave 100.000Hz)"}));
}

// --- BEM ---

TEST(BemSectionTest, CoordinationUnderEveryLaterSurface) {
  TFiffBuilder b;
  b.Int(kind::BemNodeCount, 12);  // before any surface header: added where it lies
  // Frame 4 shows as head under this surface and under the later one too. Surface 4 is head, 1 is
  // brain and, in the next test, 3 is skull. The node count of -1 shows as 4,294,967,295.
  b.Int(kind::BemCoordFrame, 4).Int(kind::BemSurfId, 4).Int(kind::BemNodeCount, -1).Int(kind::BemTriCount, 1280);
  // Approach 1 is constant potential, and the conductivity shows one decimal: 0.33 as 0.3.
  b.Int(kind::BemApprox, 1).Float(kind::BemSigma, 0.33f);
  b.Int(kind::BemSurfId, 1).Int(kind::BemApprox, 2).Int(kind::BemApprox, 9);
  EXPECT_EQ(SummaryBody(b), (TLines{"number of nodes = 12", "", "****** BEM model ******", "coordination = head",
                                    "head", "number of nodes = 4294967295", "number of triangle = 1280",
                                    "constant potential approach", "conductivity = 0.3", "",
                                    "****** BEM model ******", "coordination = head", "brain",
                                    "linear potential approach", "??? approach"}));
}

TEST(SummaryTest, SectionsInTheirOrder) {
  TFiffBuilder b;
  b.Text(kind::FirstName, "Ann").Text(kind::LastName, "Lee");
  // The slopes and dig point are written before the projection tags, yet the SSP section comes
  // first in the summary.
  b.Tag(kind::HpiSlopes, 4, {}).Ints(kind::DigPoint, {1, 0, 0, 0, 0});
  b.NChan(1).ChannelInfo(1, 2, 1, 1, 0, "EEG 001");
  b.Tag(kind::ProjChNameList, 10, {}).Tag(kind::ProjVectors, 4, VectorData(1));
  // One channel and a buffer of two values give 2 samples, and 2 / 10 Hz = 0.2 sec. With no filter
  // tags the band shows 0.000...0.000.
  b.SFreq(10).ShortBuffer({1, 2});
  b.Int(kind::BemSurfId, 3);
  // With no date tag, the name line opens the body without a blank or header.
  EXPECT_EQ(SummaryBody(b),
            (TLines{"Ann Lee", "", "****** SSP informatin ******", " [1x1]", "",
                    "****** digitized points informatin ******", "cardinal=1", "",
                    "****** channel informatin ******", ",EEG=1", "no bad channel", "", "****** raw data ******",
                    "bandpass filter(0.000...0.000Hz)", "Total 0.2 sec", "", "****** BEM model ******", "skull"}));
}

}  // namespace
}  // namespace quorvel
