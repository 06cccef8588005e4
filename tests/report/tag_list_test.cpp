// The tag listing, line by line, from files built tag by tag.
#include <gtest/gtest.h>

#include "fiff/fiff.h"
#include "fiff/tag_kinds.h"
#include "support/loaded_fiff.h"

namespace quorvel {
namespace {

using test::LoadBuilt;
using test::TFiffBuilder;
using test::TTempDir;
using TLines = std::vector<std::string>;

// Keeps every line, the identifier's included, since these lines begin with offsets rather than a
// path.
TLines Listing(const TFiffBuilder& b) {
  TTempDir dir;
  auto fiff = LoadBuilt(b, dir);
  return test::TagListLines(*fiff);
}

// The tag after the identifier starts at byte 36.
const std::string kSecond = "&00000024:";

std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n); }

// A 104-byte transformation record between two frames.
std::vector<uint8_t> Transformation(int32_t from, int32_t to) {
  // The two frame words come first in big-endian order, and zero padding fills the record to 104
  // bytes. A shorter record lists no frames.
  std::vector<uint8_t> d;
  TFiffBuilder::PutBE32(d, static_cast<uint32_t>(from));
  TFiffBuilder::PutBE32(d, static_cast<uint32_t>(to));
  d.resize(104, 0);
  return d;
}

// A processing step's date is listed as any date is: the listing shows tags,
// not which of them is the recording's.
TEST(TagListTest, DatesOfProcessingRecordsAreListed) {
  const TLines lines = Listing(TFiffBuilder()
                                   .Int(kind::BlockStart, 900)
                                   .Int(kind::BlockStart, 901)
                                   .Ints(kind::MeasDate, {7200, 0})
                                   .Int(kind::BlockEnd, 901)
                                   .Int(kind::BlockEnd, 900));
  // Six lines: the identifier, two block starts, the date and two block ends.
  ASSERT_EQ(lines.size(), 6u);
  // 0x4C = 76: the identifier ends at 36 and each block start takes 16 header bytes plus 4, so 36
  // + 20 + 20. 7200 seconds show as 11:00:00, nine hours on from 02:00 UTC.
  EXPECT_EQ(lines[3], "&0000004C:204 3 8 meas = 1970/01/01 11:00:00");
}

TEST(TagListTest, FirstLineIsTheFileIdentifier) {
  const TLines lines = Listing(TFiffBuilder());
  // An empty builder writes only its identifier tag, so the listing has this one line.
  EXPECT_EQ(lines, TLines{"&00000000:100 31 20 FIFF ID = ver 1.1. LAN:12345678 9ABCDEF0 2004/10/21 03:40:00"});
}

struct TValueCase {
  const char* Name;
  TFiffBuilder File;  // the identifier and one tag
  std::string Line;   // the listing's line for that tag
};

// Prints only the case's name in failure messages.
void PrintTo(const TValueCase& c, std::ostream* os) { *os << c.Name; }

class TagListValueTest : public ::testing::TestWithParam<TValueCase> {};

TEST_P(TagListValueTest, Line) {
  const TLines lines = Listing(GetParam().File);
  // The identifier line and the one tag's line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], GetParam().Line);
}

TFiffBuilder One() { return TFiffBuilder(); }

// 306 floats and the words 306, 1 and 2 make 306 * 4 + 12 = 1,236 bytes, the size shown in the
// line.
TFiffBuilder ProjectionVectors() {
  std::vector<uint8_t> d;
  for (int v = 0; v < 306; ++v) TFiffBuilder::PutBEFloat(d, 0.5f);
  for (uint32_t w : {306u, 1u, 2u}) TFiffBuilder::PutBE32(d, w);
  return One().Tag(kind::ProjVectors, 4, d);
}

// Each line begins with the offset, kind, type and size. The next word follows only when it is
// non-zero, and a kind without a label ends there. Arrays list only the whole words present in
// both the tag and the file, so 400 claimed bytes holding two words list 7 8, and ten bytes list
// two values. Bad channel positions count from zero here, unlike the summary's. Goodness shows in
// percent with two decimals, and a pixel scale of 0.0015 reads as 1.5mm.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TagListValueTest,
    ::testing::Values(
        TValueCase{"UnknownKindIsItsPrefix", One().RawTag(214, 4, 12, 0, Zeros(12)), kSecond + "214 4 12 "},
        TValueCase{"NextWordWhenNotZero", One().RawTag(214, 4, 12, -1, Zeros(12)), kSecond + "214 4 12 -1 "},
        TValueCase{"UnlabelledKind", One().Int(kind::AveSamples, 5), kSecond + "228 3 4 "},
        TValueCase{"DirectoryPointer", One().Int(kind::DirPointer, 0x1234abcd), kSecond + "101 3 4 \t\t[&1234ABCD]"},
        TValueCase{"Directory", One().Tag(kind::Directory, 32, Zeros(40)), kSecond + "102 32 40 directory = 2..."},
        TValueCase{"TextAlone", One().Tag(kind::BlockText, 10, {'S', 'm', 'i', 't', 'h', 0, 0, 0}),
                   kSecond + "111 10 8 Smith"},
        TValueCase{"LabelWithoutValue", One().Tag(kind::DacqPars, 0, Zeros(100)), kSecond + "150 0 100 dacq pars = ..."},
        TValueCase{"Integer", One().NChan(306), kSecond + "200 3 4 ch = 306"},
        TValueCase{"SingleWithThreeDecimals", One().SFreq(1000.5f), kSecond + "201 4 4 sfreq = 1000.500"},
        TValueCase{"MeasurementDate", One().MeasDate(0), kSecond + "204 3 8 meas = 1970/01/01 09:00:00"},
        TValueCase{"MeasurementDateOfSecondsAlone", One().Int(kind::MeasDate, 3600),
                   kSecond + "204 3 4 meas = 1970/01/01 10:00:00"},
        TValueCase{"MeasurementDateCutToTwoBytes", One().RawTag(kind::MeasDate, 3, 2, 0, {0, 1}),
                   kSecond + "204 3 2 "},
        TValueCase{"IntegerArray", One().Ints(kind::EventValues, {1, -2, 3}), kSecond + "211 3 12 STI = 1 -2 3 "},
        TValueCase{"ArrayOfTenBytesHoldsTwo", One().RawTag(kind::HpiCoilsUsed, 3, 10, 0, {0, 0, 0, 1, 0, 0, 0, 2, 9, 9}),
                   kSecond + "246 3 10 used HPI = 1 2 "},
        // The size word claims 100 values; the file holds two of them.
        TValueCase{"ArrayCutShortByTheEndOfTheFile",
                   One().RawTag(kind::HpiDigOrder, 3, 400, 0, {0, 0, 0, 7, 0, 0, 0, 8}),
                   kSecond + "247 3 400 HPI order = 7 8 "},
        TValueCase{"HugeArrayCutShort", One().RawTag(kind::EventValues, 3, 0x7FFFFFF0, 0, {0, 0, 0, 1}),
                   kSecond + "211 3 2147483632 STI = 1 "},
        TValueCase{"LowPassInHz", One().Float(kind::LowPass, 40.0f), kSecond + "219 4 4 low pass = 40.000 Hz"},
        TValueCase{"BadChannelPositionsFromZero", One().Ints(kind::BadChannels, {-1, 5, -1, 7}),
                   kSecond + "220 3 16 bad channel = 1 3 "},
        TValueCase{"Transformation", One().Tag(kind::CoordTrans, 35, Transformation(1, 4)),
                   kSecond + "222 35 104 device->head matrix"},
        // A transformation shorter than its record has no frames to show.
        TValueCase{"ShortTransformation", One().Ints(kind::CoordTrans, {1, 4}), kSecond + "222 3 8 "},
        TValueCase{"GoodnessInPercent", One().Floats(kind::HpiGoodness, {0.9512f, 0.99f}),
                   kSecond + "241 4 8 HPI G% = 95.12% 99.00% "},
        TValueCase{"MaxFilterCoordinates", One().Floats(kind::MaxFilterCoords, {1.0f, 2.5f, -3.0f}),
                   kSecond + "265 4 12 MaxFilter = (1.0,2.5,-3.0)"},
        TValueCase{"BirthDay", One().Int(kind::BirthDay, 2453300), kSecond + "404 3 4 birth day = 2004/10/21"},
        TValueCase{"Weight", One().Float(kind::Weight, 70.5f), kSecond + "407 4 4 weight = 70.5kg"},
        TValueCase{"EventListSize", One().Tag(kind::EventList, 3, Zeros(40)), kSecond + "601 3 40 event list(40)..."},
        TValueCase{"UnknownPixelEncoding", One().Int(kind::MriPixelEncoding, 99),
                   kSecond + "2003 3 4 pixel encoding = ???"},
        TValueCase{"PixelScaleInMillimetres", One().Float(kind::MriPixelScale, 0.0015f),
                   kSecond + "2005 4 4 pixel scale = 1.5mm"},
        TValueCase{"WidthInPixels", One().Int(kind::MriWidth, 256), kSecond + "2010 3 4 MRI width = 256 pixel"},
        TValueCase{"SceneAim", One().Floats(kind::MriSceneAim, {0.0f, -1.5f, 2.0f}),
                   kSecond + "2017 4 12 MRI scene aim = 0.0 -1.5 2.0"},
        TValueCase{"ProjectionKind", One().Int(kind::ProjKind, 1), kSecond + "3411 3 4 projection = field"},
        TValueCase{"ProjectionVectorDimensions", ProjectionVectors(), kSecond + "3415 4 1236 SSP[306x1]"}));

// Positions of the tags as they are built.
struct TPlaced {
  // Built alongside At so that each Mark can read where the next tag will start.
  TFiffBuilder File;
  std::vector<std::string> At;  // "&XXXXXXXX:" of each tag after the identifier

  // Must be called before the tag it marks is added, because it records the builder's next
  // position at that moment.
  TPlaced& Mark() {
    char buf[16];
    // %08X gives the listing's eight upper-case hex digits, as in &00000024:.
    std::snprintf(buf, sizeof buf, "&%08X:", static_cast<unsigned>(File.NextPosition()));
    At.push_back(buf);
    return *this;
  }
};

// The identifier's line is the same in every listing here, matching FirstLineIsTheFileIdentifier.
const char* const kIdLine = "&00000000:100 31 20 FIFF ID = ver 1.1. LAN:12345678 9ABCDEF0 2004/10/21 03:40:00";

TEST(TagListTest, RunsFoldIntoAHeaderAndOneCountLineAndRestartAtBlockStarts) {
  TPlaced p;
  p.Mark().File.Int(kind::BlockStart, block::MeasInfo);
  for (int ch = 1; ch <= 3; ++ch) p.Mark().File.ChannelInfo(ch, 1, 1.0f, 1.0f, 3012, "MEG");
  // The four folded kinds share one counter within a block.
  p.Mark().File.Floats(kind::DigPoint, {1, 0, 0, 0, 0});
  p.Mark().File.Int(kind::BlockEnd, block::MeasInfo);
  p.Mark().File.Int(kind::BlockStart, block::RawData);
  p.Mark().File.ShortBuffer({1, 2});
  // The data skip's line is replaced by the next buffer's count line; the
  // first buffer's count line stays.
  p.Mark().File.Int(kind::DataSkip, 5);
  p.Mark().File.ShortBuffer({3, 4});
  p.Mark().File.ShortBuffer({5, 6});
  p.Mark().File.Int(kind::BlockEnd, block::RawData);

  TTempDir dir;
  auto fiff = LoadBuilt(p.File, dir);
  // Three channel infos plus the dig point make 4 points at At[4]. In raw_data the count restarts,
  // so the buffers count 1, 2 and 3: the last count line, at At[10], reads 3, and the skip at
  // At[8] gets no line.
  const TLines expected = {
      kIdLine,
      p.At[0] + "104 3 4 \t\t[101 meas_info]",
      p.At[1] + "203 30 96 ****** channnel info ******",
      p.At[4] + "213 4 20 ****** 4 points ******",
      p.At[5] + "105 3 4 \t\t[101 meas_info]",
      p.At[6] + "104 3 4 \t\t[102 raw_data]",
      p.At[7] + "300 2 4 ****** raw data ******",
      p.At[7] + "300 2 4 ****** 1 lines ******",
      p.At[10] + "300 2 4 ****** 3 lines ******",
      p.At[11] + "105 3 4 \t\t[102 raw_data]",
  };
  EXPECT_EQ(test::TagListLines(*fiff), expected);
  // Nothing carries over from one listing to the next.
  EXPECT_EQ(test::TagListLines(*fiff), expected);
}

TEST(TagListTest, BlockKindNameIsLeftOutWhenTheNextTagHoldsTheSameKind) {
  TPlaced p;
  p.Mark().File.Int(kind::BlockStart, block::Aspect);
  p.Mark().File.NChan(1);
  p.Mark().File.Int(kind::BlockEnd, block::Aspect);
  p.Mark().File.Int(kind::BlockStart, block::Aspect);
  p.Mark().File.NChan(2);
  p.Mark().File.Int(kind::BlockEnd, block::Aspect);
  const TLines expected = {
      kIdLine,
      p.At[0] + "104 3 4 \t\t[105 aspect]",
      p.At[1] + "200 3 4 ch = 1",
      p.At[2] + "105 3 4 \t\t[105]",  // followed by the start of another aspect block
      p.At[3] + "104 3 4 \t\t[105 aspect]",
      p.At[4] + "200 3 4 ch = 2",
      p.At[5] + "105 3 4 \t\t[105 aspect]",  // the last tag has no next tag
  };
  EXPECT_EQ(Listing(p.File), expected);
}

TEST(TagListTest, ChannelDataShowsOnceAfterEachMaxFilterSettingAndSecondBeforeAny) {
  TPlaced p;
  // These three channel-data tags come before any MaxFilter numbers, and only the second of them,
  // at At[1], is listed.
  for (int i = 0; i < 3; ++i) p.Mark().File.RawTag(kind::MaxFilterChData, 0, 1024, 0, Zeros(1024));
  p.Mark().File.Ints(kind::MaxFilterNumbers, {1, 2, 3});
  // After the numbers only the first of the next three, at At[4], is listed.
  for (int i = 0; i < 3; ++i) p.Mark().File.RawTag(kind::MaxFilterChData, 0, 1024, 0, Zeros(1024));
  const TLines expected = {
      kIdLine,
      p.At[1] + "269 0 1024 *** ChData 1024***",
      p.At[3] + "266 3 12 MaxFilter = 1 2 3",
      p.At[4] + "269 0 1024 *** ChData 1024***",
  };
  EXPECT_EQ(Listing(p.File), expected);
}

}  // namespace
}  // namespace quorvel
