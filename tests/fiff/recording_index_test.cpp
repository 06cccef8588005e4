// The recording index's rules where they live: file bytes in, index fields
// out. Each row builds a file tag by tag and reads what the index made of it.
#include "fiff/recording_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "fiff/tag_kinds.h"
#include "support/loaded_fiff.h"

namespace quorvel {
namespace {

using test::TFiffBuilder;
using test::TTempDir;
using TInts = std::vector<int32_t>;

// One parameter row: Build appends tags after the identifier, and Holds checks the index built
// from the loaded file. Name also becomes the gtest name through the generator at the end of the
// instantiation.
struct TIndexCase {
  const char* Name;
  std::function<void(TFiffBuilder&)> Build;
  // What the index holds, and what the file's tags are (tag 0 is the file
  // identifier, tag 1 the first built).
  std::function<void(const TRecordingIndex&)> Holds;
};

// gtest prints a failing parameter through this, so it shows the case's name in place of the raw
// bytes of its std::function members.
void PrintTo(const TIndexCase& c, std::ostream* os) { *os << c.Name; }

class RecordingIndexTest : public ::testing::TestWithParam<TIndexCase> {};

// Each case gets a fresh folder and file, so no tag numbers or warnings carry over from one case
// to the next.
TEST_P(RecordingIndexTest, Holds) {
  TTempDir dir;
  TFiffBuilder b;
  GetParam().Build(b);
  auto fiff = test::LoadBuilt(b, dir);
  GetParam().Holds(TRecordingIndex(*fiff));
}

// Block and End write a BlockStart or BlockEnd Int tag whose value is the block kind. They return
// the builder, so End(Block(b, k).NChan(1), k) puts a count inside block k.
TFiffBuilder& Block(TFiffBuilder& b, int32_t kind) { return b.Int(kind::BlockStart, kind); }
TFiffBuilder& End(TFiffBuilder& b, int32_t kind) { return b.Int(kind::BlockEnd, kind); }

// A channel record of scan number scan, an MEG channel with factor 1.
TFiffBuilder& Channel(TFiffBuilder& b, int32_t scan) {
  // The name follows the scan number, so scan 3 is "MEG 3", which the bad-channel case below
  // matches.
  return b.ChannelInfo(scan, 1, 1.0f, 1.0f, 3012, "MEG " + std::to_string(scan));
}

TInts DateTags(const TRecordingIndex& x) {
  TInts tags;
  for (const TMeasurementDate& d : x.Subject().Dates) tags.push_back(d.Tag);
  return tags;
}

// Turns record indices into scan numbers. In the second case, Taken {0, 1, 2} gives {5, 2, 6}.
std::vector<int32_t> RecordScans(const TRecordingIndex& x, const TInts& records) {
  std::vector<int32_t> scans;
  for (const int32_t r : records) scans.push_back(x.Channels().Records[static_cast<size_t>(r)].ScanNo);
  return scans;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RecordingIndexTest,
    ::testing::Values(
        // --- channels and counts ---
        TIndexCase{"a repeated set of channel records is taken and counted once",
                   [](TFiffBuilder& b) { Channel(Channel(Channel(Channel(b, 1), 2), 1), 2); },
                   [](const TRecordingIndex& x) {
                     // Tags 1 to 4 hold scans 1, 2, 1, 2. All four are kept as records, but the
                     // repeated pair is neither taken nor counted again.
                     EXPECT_EQ(x.Channels().Records.size(), 4u);
                     EXPECT_EQ(x.Channels().Taken, (TInts{0, 1}));
                     EXPECT_EQ(x.Channels().Counted, (TInts{0, 1}));
                   }},
        TIndexCase{"taken beyond the count taken, counted beyond the highest counted",
                   [](TFiffBuilder& b) { Channel(Channel(Channel(b, 5), 2), 6); },
                   [](const TRecordingIndex& x) {
                     EXPECT_EQ(RecordScans(x, x.Channels().Taken), (TInts{5, 2, 6}));
                     // Scan 2 is taken but not counted, because it is not above 5, the highest
                     // scan counted before it.
                     EXPECT_EQ(RecordScans(x, x.Channels().Counted), (TInts{5, 6}));
                   }},
        TIndexCase{"a count inside a projection item or an HPI block is its block's",
                   [](TFiffBuilder& b) {
                     // The only count outside any block is 3. The counts inside XfitProjItem and
                     // HpiMeas belong to those blocks, so the index lists one count, and the
                     // buffer is read with 3 channels.
                     b.NChan(3);
                     End(Block(b, block::XfitProjItem).NChan(1), block::XfitProjItem);
                     End(Block(b, block::HpiMeas).NChan(2), block::HpiMeas);
                     b.ShortBuffer({1, 2, 3});
                   },
                   [](const TRecordingIndex& x) {
                     EXPECT_EQ(x.ChannelCounts().All().size(), 1u);
                     EXPECT_EQ(x.Raw().Channels, 3);
                   }},
        TIndexCase{"a count after the buffers holds before its tag too; none: the records taken",
                   [](TFiffBuilder& b) { Channel(Channel(b.ShortBuffer({1, 2}), 1), 2).NChan(2); },
                   [](const TRecordingIndex& x) {
                     // The buffer is tag 1 and its count, 2, comes last at tag 4, yet it still
                     // applies at tag 1.
                     EXPECT_EQ(x.ChannelCountAt(1), 2);
                     EXPECT_EQ(x.Raw().Channels, 2);
                   }},

        // --- raw data ---
        TIndexCase{"a buffer of another channel count is the raw data's problem",
                   [](TFiffBuilder& b) { b.NChan(2).ShortBuffer({1, 2}).NChan(1).ShortBuffer({3}); },
                   [](const TRecordingIndex& x) {
                     // Tags: 1 count 2, 2 buffer, 3 count 1, 4 buffer. The buffer at tag 4 has one
                     // channel where the raw data has two.
                     EXPECT_EQ(x.Raw().Problem.Kind, TBufferProblem::TKind::OtherChannelCount);
                     EXPECT_EQ(x.Raw().Problem.Tag, 4);
                     EXPECT_EQ(x.Raw().Problem.Channels, 1);
                     EXPECT_FALSE(x.Raw().Consistent());
                   }},
        TIndexCase{"16-bit types agree; a skip stands for the samples of the buffer after it",
                   [](TFiffBuilder& b) {
                     b.NChan(1).SFreq(10.0f).ShortBuffer({1, 2}).Int(kind::DataSkip, 3);
                     // Six bytes of type 16 hold three 16-bit samples for one channel. They agree
                     // with the ShortBuffer because both are 16-bit.
                     b.RawTag(kind::DataBuffer, 16, 6, 0, {0, 3, 0, 4, 0, 5});
                   },
                   [](const TRecordingIndex& x) {
                     EXPECT_TRUE(x.Raw().Consistent());
                     ASSERT_EQ(x.Raw().Skips.size(), 1u);
                     EXPECT_EQ(x.Raw().Skips[0].Buffers, 3);
                     // The skip of 3 buffers stands for 3 x 3 = 9 samples, three being the samples
                     // of the buffer after the skip.
                     EXPECT_EQ(x.Raw().Skips[0].Missing, 9);
                     EXPECT_EQ(x.Raw().Skips[0].After, 2);
                     EXPECT_EQ(x.Raw().SFreq, 10.0);
                   }},

        // --- averages ---
        TIndexCase{"per-channel averages close at a full set, at a count and at the end",
                   [](TFiffBuilder& b) {
                     // Singles (a number of samples given): a value per single.
                     b.Int(kind::AveSamples, 3);
                     // With two channels, two AveData tags complete one average. Each tag gives
                     // one channel's values, so GivenCount becomes 2.
                     b.NChan(2).Floats(kind::AveData, {1, 2}).Floats(kind::AveData, {3, 4});  // full
                     // This channel's three values stay one average, ended by the count of 3 that
                     // follows: GivenCount 1, Rows 3.
                     b.Floats(kind::AveData, {5, 6, 7});                                       // closed by a count
                     // This average is ended by the end of the file, with 1 of its 3 channels
                     // given.
                     b.NChan(3).Floats(kind::AveData, {8});                                    // by the end
                   },
                   [](const TRecordingIndex& x) {
                     const std::vector<TAverage>& list = x.Averages().List;
                     ASSERT_EQ(list.size(), 3u);
                     EXPECT_EQ(list[0].GivenCount, 2);
                     EXPECT_EQ(list[1].GivenCount, 1);
                     EXPECT_EQ(list[1].Rows, 3);
                     EXPECT_EQ(list[2].Channels, 3);
                     // The channels that did not come: 1 x 3 and 2 x 1 values of NaN.
                     EXPECT_EQ(x.Averages().MissingValues, 5);
                   }},
        TIndexCase{"a matrix average counts only inside an evoked block, checked against its trailer",
                   [](TFiffBuilder& b) {
                     std::vector<uint8_t> matrix;
                     // The matrix data: two float values, then the trailer words 1, 2, 2.
                     for (float v : {1.0f, 2.0f}) TFiffBuilder::PutBEFloat(matrix, v);
                     for (int32_t v : {1, 2, 2}) TFiffBuilder::PutBE32(matrix, static_cast<uint32_t>(v));
                     // Outside an evoked block the matrix is not listed as an average.
                     b.NChan(2).Tag(kind::AveData, 0x40000004, matrix);  // outside: HPI signals
                     End(Block(b, block::Evoked).Tag(kind::AveData, 0x40000004, matrix), block::Evoked);
                     // The last trailer word becomes 3, which gives Dimensions 3 and the
                     // NotTwoDimensions problem. The list still holds only the first evoked
                     // matrix.
                     matrix.back() = 3;
                     End(Block(b, block::Evoked).Tag(kind::AveData, 0x40000004, matrix), block::Evoked);
                   },
                   [](const TRecordingIndex& x) {
                     ASSERT_EQ(x.Averages().List.size(), 1u);
                     EXPECT_TRUE(x.Averages().List[0].Matrix);
                     EXPECT_EQ(x.Averages().List[0].Rows, 1);
                     EXPECT_EQ(x.Averages().Problem.Kind, TAverageProblem::TKind::NotTwoDimensions);
                     EXPECT_EQ(x.Averages().Problem.Dimensions, 3);
                   }},

        // --- subject, dates, bad channels, points ---
        TIndexCase{"the recording's dates, not a processing step's; a cut date is said",
                   [](TFiffBuilder& b) {
                     // Tags: 1 MeasInfo start, 2 date 100, 3 block 901 start, 4 date 200, 5 block
                     // 901 end, 6 a two-byte date, 7 count. Tag 4 holds a date but is not a
                     // measurement date, and tag 6 is too short and gives the ShortDate warning.
                     Block(b, block::MeasInfo).Int(kind::MeasDate, 100);
                     End(Block(b, 901).MeasDate(200), 901);
                     b.RawTag(kind::MeasDate, 3, 2, 0, {0, 1}).Int(kind::NChan, 1);
                   },
                   [](const TRecordingIndex& x) {
                     EXPECT_EQ(DateTags(x), (TInts{2}));
                     EXPECT_TRUE(x.HoldsDate(4));
                     EXPECT_FALSE(x.IsMeasurementDate(4));
                     ASSERT_EQ(x.Warnings().All().size(), 1u);
                     EXPECT_EQ(x.Warnings().All()[0].Kind, TDamage::ShortDate);
                   }},
        TIndexCase{"the subject decoded once: dates in file order with their microseconds, every fact of the person",
                   [](TFiffBuilder& b) {
                     // Tags: 1 experimenter, 2 date with microseconds, 3 sex, then 4 to 7 the
                     // Subject block with birth day at 5 and hand at 6, 8 date, 9 sex, and 10 a
                     // two-byte hand.
                     b.Text(kind::Experimenter, "Kim").Ints(kind::MeasDate, {100, 250}).Int(kind::Sex, 9);
                     End(Block(b, block::Subject).Int(kind::BirthDay, 2440753).Int(kind::Hand, 2), block::Subject);
                     b.Int(kind::MeasDate, 200).Int(kind::Sex, 1);
                     b.RawTag(kind::Hand, 3, 2, 0, {0, 1});  // cut short: no hand
                   },
                   [](const TRecordingIndex& x) {
                     const TSubject& s = x.Subject();
                     ASSERT_EQ(s.Dates.size(), 2u);
                     EXPECT_EQ(std::make_tuple(s.Dates[0].Tag, s.Dates[0].Seconds, s.Dates[0].Microseconds),
                               std::make_tuple(2, 100, 250));
                     // A date tag holding one word has 0 microseconds.
                     EXPECT_EQ(std::make_tuple(s.Dates[1].Tag, s.Dates[1].Seconds, s.Dates[1].Microseconds),
                               std::make_tuple(8, 200, 0));
                     using K = TPersonFact::TKind;
                     std::vector<std::tuple<K, int32_t, int32_t>> facts;
                     for (const TPersonFact& f : s.Facts) facts.emplace_back(f.Kind, f.Tag, f.Value);
                     EXPECT_EQ(facts, (std::vector<std::tuple<K, int32_t, int32_t>>{
                                          {K::Experimenter, 1, 0}, {K::Sex, 3, 9}, {K::BirthDay, 5, 2440753},
                                          {K::Hand, 6, 2}, {K::Sex, 9, 1}}));
                     EXPECT_EQ(s.Last(K::Sex), 1);
                     // The cut hand at tag 10 makes no fact, so the last hand is 2, from tag 6.
                     EXPECT_EQ(s.Last(K::Hand), 2);
                     EXPECT_EQ(s.Last(K::BirthDay), 2440753);
                     EXPECT_TRUE(x.IsMeasurementDate(8));
                     EXPECT_FALSE(x.IsMeasurementDate(9));
                   }},
        TIndexCase{"bad channel names take their places among the channels taken",
                   [](TFiffBuilder& b) {
                     Channel(Channel(Channel(b, 1), 2), 3);
                     // Names are split at ':' into three names, which are kept in list order.
                     End(Block(b, block::BadChannelNames).Text(kind::ChannelNameList, "MEG 3:MEG 9:MEG 1"),
                         block::BadChannelNames);
                     // Tag 7 lies outside the BadChannelNames block, so MEG 2 is not marked bad.
                     b.Text(kind::ChannelNameList, "MEG 2");  // outside the block: not bad
                   },
                   [](const TRecordingIndex& x) {
                     const TBadChannels& bad = x.BadChannelNames();
                     ASSERT_EQ(bad.NameCount(), 3u);
                     EXPECT_EQ(bad.Name(0), "MEG 3");
                     EXPECT_EQ(bad.Name(1), "MEG 9");
                     EXPECT_EQ(bad.Name(2), "MEG 1");
                     // MEG 1 and MEG 3 are the first and third channels taken, counting from one.
                     // MEG 9 matches no channel and gets no position.
                     EXPECT_EQ(bad.NamePositions, (TInts{1, 3}));
                   }},
        TIndexCase{"points count from the first HPI slopes on",
                   [](TFiffBuilder& b) {
                     // Three points, then the first HpiSlopes tag, then one point of kind 2.
                     for (int k = 0; k < 3; ++k) b.Ints(kind::DigPoint, {1, k, 0, 0, 0});
                     b.Tag(kind::HpiSlopes, 4, {}).Ints(kind::DigPoint, {2, 1, 0, 0, 0});
                   },
                   [](const TRecordingIndex& x) {
                     EXPECT_EQ(x.PointsBeforeSlopes(), 3);
                     // Only the point after the slopes is listed, and the three before it are only
                     // counted.
                     ASSERT_EQ(x.Points().size(), 1u);
                     EXPECT_EQ(x.Points()[0].Point.Kind, 2);
                   }}),
    [](const auto& info) {
      std::string name;
      // Every character that is not a letter or digit becomes '_', the only other character gtest
      // allows in a name. For example, "16-bit types agree" becomes "16_bit_types_agree".
      for (const char ch : std::string(info.param.Name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
}  // namespace quorvel
