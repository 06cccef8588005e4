// Texts of dates and byte strings read from tag data.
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
    EXPECT_EQ(SecondsDateText(seconds), text) << seconds;
    EXPECT_EQ(DateTimeText(SecondsMoment(seconds)), text);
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
    EXPECT_EQ(JulianDateText(day), text) << day;
    const std::optional<TDateTimeFields> fields = JulianMoment(day);
    EXPECT_EQ(fields.has_value(), *text != '\0');
    if (fields) {
      EXPECT_EQ(DateTimeText(*fields), text);
    }
  }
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
