// Texts of codes, dates and byte strings read from tag data.
#include <gtest/gtest.h>

#include <climits>

#include "fiff/codes.h"
#include "fiff/fiff.h"
#include "support/loaded_fiff.h"

namespace quorvel {
namespace {

using test::LoadBuilt;
using test::TFiffBuilder;
using test::TTempDir;

// A file whose tag 1 holds value as one big-endian integer, positioned at it.
class TOneValue {
 public:
  explicit TOneValue(int32_t value) {
    FFiff = LoadBuilt(TFiffBuilder().Int(999, value), FDir);
    FFiff->SeekData(1);
  }
  TFiff& operator*() { return *FFiff; }
  TFiff* operator->() { return FFiff.get(); }

 private:
  TTempDir FDir;
  std::unique_ptr<TFiff> FFiff;
};

using TCodeReader = std::string (TTagSource::*)();

struct TNameCase {
  const char* Table;
  TCodeReader Read;
  int32_t Code;
  const char* Text;
};

void PrintTo(const TNameCase& c, std::ostream* os) { *os << c.Table << " " << c.Code; }

class NameTableTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(NameTableTest, CodeGivesItsName) {
  const TNameCase& c = GetParam();
  TOneValue fiff(c.Code);
  EXPECT_EQ(((*fiff).*c.Read)(), c.Text);
  EXPECT_EQ(fiff->Position(), fiff->Tag(1).Position + 16 + 4) << "reads exactly one integer";
}

const TNameCase kNameCases[] = {
    {"frame", &TFiff::FrameText, 0, "unknown"},
    {"frame", &TFiff::FrameText, 1, "device"},
    {"frame", &TFiff::FrameText, 2, "isotrak"},
    {"frame", &TFiff::FrameText, 3, "HPI"},
    {"frame", &TFiff::FrameText, 4, "head"},
    {"frame", &TFiff::FrameText, 5, "MRI"},
    {"frame", &TFiff::FrameText, 6, "MRI slice"},
    {"frame", &TFiff::FrameText, 7, "MRI display"},
    {"frame", &TFiff::FrameText, 8, "???"},
    {"frame", &TFiff::FrameText, -1, "???"},
    {"projection", &TFiff::ProjectionKindText, 0, "none"},
    {"projection", &TFiff::ProjectionKindText, 1, "field"},
    {"projection", &TFiff::ProjectionKindText, 2, "dipole fixed"},
    {"projection", &TFiff::ProjectionKindText, 3, "dipole rotated"},
    {"projection", &TFiff::ProjectionKindText, 4, "homogeneous gradient"},
    {"projection", &TFiff::ProjectionKindText, 5, "homogeneous field"},
    {"projection", &TFiff::ProjectionKindText, 6, "???"},
    {"pixel", &TFiff::PixelEncodingText, 0, "unknown"},
    {"pixel", &TFiff::PixelEncodingText, 1, "byte"},
    {"pixel", &TFiff::PixelEncodingText, 2, "word"},
    {"pixel", &TFiff::PixelEncodingText, 3, "swap word"},
    {"pixel", &TFiff::PixelEncodingText, 4, "float"},
    {"pixel", &TFiff::PixelEncodingText, 5, "byte indexed color"},
    {"pixel", &TFiff::PixelEncodingText, 6, "byte RGB color"},
    {"pixel", &TFiff::PixelEncodingText, 7, "byte RLE RGB color"},
    {"pixel", &TFiff::PixelEncodingText, 8, "bit RLE"},
    {"pixel", &TFiff::PixelEncodingText, 9, "???"},
    {"source", &TFiff::MriSourceText, 0, "unknown"},
    {"source", &TFiff::MriSourceText, 1, "Magnetom short"},
    {"source", &TFiff::MriSourceText, 2, "Magnetom long"},
    {"source", &TFiff::MriSourceText, 3, "Merit"},
    {"source", &TFiff::MriSourceText, 4, "Signa"},
    {"source", &TFiff::MriSourceText, 5, "pixel raw"},
    {"source", &TFiff::MriSourceText, 6, "pixel raw packed"},
    {"source", &TFiff::MriSourceText, 7, "magnetom new"},
    {"source", &TFiff::MriSourceText, 8, "fiff"},
    {"source", &TFiff::MriSourceText, 9, "ACR newA"},
    {"source", &TFiff::MriSourceText, 10, "Dicom 3"},
    {"source", &TFiff::MriSourceText, 11, "???"},
    {"bem", &TFiff::BemSurfaceText, -1, "unknown"},
    {"bem", &TFiff::BemSurfaceText, 0, "???"},
    {"bem", &TFiff::BemSurfaceText, 1, "brain"},
    {"bem", &TFiff::BemSurfaceText, 2, "CSF"},
    {"bem", &TFiff::BemSurfaceText, 3, "skull"},
    {"bem", &TFiff::BemSurfaceText, 4, "head"},
    {"bem", &TFiff::BemSurfaceText, 5, "???"},
    {"bem", &TFiff::BemSurfaceText, 10, "???"},
    {"bem", &TFiff::BemSurfaceText, 11, "blood"},
    {"bem", &TFiff::BemSurfaceText, 12, "heart"},
    {"bem", &TFiff::BemSurfaceText, 13, "lungs"},
    {"bem", &TFiff::BemSurfaceText, 14, "torso"},
    {"bem", &TFiff::BemSurfaceText, 15, "???"},
    {"bem", &TFiff::BemSurfaceText, 20, "???"},
    {"bem", &TFiff::BemSurfaceText, 21, "NM122"},
    {"bem", &TFiff::BemSurfaceText, 22, "unit sphere"},
    {"bem", &TFiff::BemSurfaceText, 23, "VV"},
    {"bem", &TFiff::BemSurfaceText, 24, "???"},
};

INSTANTIATE_TEST_SUITE_P(Tables, NameTableTest, ::testing::ValuesIn(kNameCases));

TEST(BlockKindTextTest, EveryKindAndGaps) {
  const std::pair<int32_t, const char*> cases[] = {
      {100, "meas"},          {101, "meas_info"},       {102, "raw_data"},
      {103, "processed_data"}, {104, "evoked"},         {105, "aspect"},
      {106, "subject"},       {107, "subject"},         {108, "isotrak"},
      {109, "HPI_meas"},      {110, "HPI_coil"},        {111, "project"},
      {112, "continuous_data"}, {113, "???"},           {114, "void"},
      {115, "events"},        {116, "index"},           {117, "dacq_pars"},
      {118, "???"},           {199, "???"},             {200, "MRI"},
      {201, "MRI set"},       {202, "MRI slice"},       {203, "MRI scenary"},
      {204, "MRI scene"},     {205, "MRI seg"},         {206, "MRI seg_region"},
      {207, "???"},           {299, "???"},             {300, "sphere"},
      {301, "???"},           {309, "???"},             {310, "BEM"},
      {311, "BEM surface"},   {312, "xfit auxliary data"}, {313, "xfit projection"},
      {314, "xfit projection item"}, {315, "???"},      {399, "???"},
      {400, "vol info"},      {999, "root"},            {0, "???"},
      {-100, "???"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(BlockKindText(code), text) << code;
}

TEST(HexTextTest, EightUpperCaseDigitsOfTheBitPattern) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "00000000"},       {255, "000000FF"},        {-1, "FFFFFFFF"},
      {INT32_MIN, "80000000"}, {0x1234ABCD, "1234ABCD"}, {INT32_MAX, "7FFFFFFF"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(HexText(value), text) << value;
}

struct TStringCase {
  std::vector<uint8_t> Bytes;
  int32_t Count;
  std::string Text;
  int32_t Consumed;
};

TEST(ReadStringTest, KeepsBytes32To127AndConsumesExactlyN) {
  const TStringCase cases[] = {
      {{0x41, 0x42, 0x00, 0x00, 0x0A, 0x43, 0xC8, 0x44}, 8, "ABCD", 8},
      {{'S', 'm', 'i', 't', 'h', 0, 0, 0}, 8, "Smith", 8},
      {{'R', 0xE9, 'e'}, 3, "Re", 3},
      {{31, 32, 127, 128}, 4, " \x7F", 4},
      {{'A', 'B', 'C', 'D'}, 2, "AB", 2},  // no terminator needed, n bounds it
      {{'A'}, 0, "", 0},
      {{'A'}, -5, "", 0},
      // A count far beyond the file: the bytes it holds, at once, not a loop
      // over two billion bytes that are not there.
      {{'h', 'i'}, 2147483647, "hi", 2147483647},
  };
  for (const TStringCase& c : cases) {
    TTempDir dir;
    auto fiff = LoadBuilt(TFiffBuilder().Tag(999, 10, c.Bytes), dir);
    fiff->SeekData(1);
    const int64_t start = fiff->Position();
    EXPECT_EQ(fiff->ReadString(c.Count), c.Text) << c.Count;
    EXPECT_EQ(fiff->Position() - start, c.Consumed);
  }
}

TEST(SecondsDateTextTest, NineHoursAfterUtcWithWrapAndMidnightRule) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "1970/01/01 09:00:00"},
      {-32400, "1970/01/01"},  // midnight: the date alone
      {1098330000, "2004/10/21 12:40:00"},
      {1110844800 - 32400, "2005/03/15"},
      {2085773295, "2036/02/05 06:28:15"},  // the last moment before the wrap
      {2085773296, "1899/12/30"},            // wraps to the start of the count
      {INT32_MAX, "1901/12/14 05:45:51"},
      {INT32_MIN, "1901/12/14 05:45:52"},
  };
  for (const auto& [seconds, text] : cases) {
    TOneValue fiff(seconds);
    TDateTimeFields fields;
    EXPECT_EQ(fiff->SecondsDateText(&fields), text) << seconds;
    EXPECT_EQ(DateTimeText(fields), text);
  }
}

TEST(SecondsDateTextTest, FieldsAreThoseOfTheShiftedMoment) {
  // 2005-03-14 20:00 UTC is shown on the 15th.
  const TDateTimeFields f = SecondsMoment(1110844800 - 4 * 3600);
  EXPECT_EQ(f.Year, 2005);
  EXPECT_EQ(f.Month, 3);
  EXPECT_EQ(f.Day, 15);
  EXPECT_EQ(f.Hour, 5);
}

TEST(JulianDateTextTest, DaysFrom18991230AndNothingBefore) {
  const std::pair<int32_t, const char*> cases[] = {
      {2415019, "1899/12/30"}, {2453300, "2004/10/21"}, {2440662, "1970/03/16"},
      {2415018, ""},           {0, ""},                 {INT32_MIN, ""},
  };
  for (const auto& [day, text] : cases) {
    TOneValue fiff(day);
    std::optional<TDateTimeFields> fields;
    EXPECT_EQ(fiff->JulianDateText(&fields), text) << day;
    EXPECT_EQ(fields.has_value(), *text != '\0');
    EXPECT_EQ(fiff->Position(), fiff->Tag(1).Position + 20);
  }
}

TEST(IdTextTest, VersionMachineAndShiftedDate) {
  TTempDir dir;
  auto fiff = LoadBuilt(TFiffBuilder(), dir);
  fiff->SeekData(0);
  // The builder's identifier: version 1.1, machine 12345678 9ABCDEF0,
  // 2004-10-20 18:40:00 UTC.
  EXPECT_EQ(fiff->IdText(), "ver 1.1. LAN:12345678 9ABCDEF0 2004/10/21 03:40:00");
}

TEST(AgeInYearsTest, CountsWholeYearsByMonthAndDay) {
  const TDateTimeFields measured{2005, 3, 15};
  EXPECT_EQ(AgeInYears(measured, {1970, 3, 16}), 34);
  EXPECT_EQ(AgeInYears(measured, {1970, 3, 15}), 35);
  EXPECT_EQ(AgeInYears(measured, {1970, 4, 1}), 34);
  EXPECT_EQ(AgeInYears(measured, {1970, 2, 28}), 35);
  EXPECT_EQ(AgeInYears(measured, {2005, 3, 16}), -1);
}

}  // namespace
}  // namespace quorvel
