/*
 * Tests the number text conversions: FormatFloat laid out by a pattern of 0, # and comma
 * characters, and StrToInt and StrToFloat, which take only whole decimal text and otherwise throw
 * a TConvertError quoting it.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/expect_throw.h"

namespace quorvel {
namespace {

// One pattern, a value, and the exact text FormatFloat must give for them.
struct TFormatCase {
  const char* Pattern;
  double Value;
  const char* Expected;
};

// As the cases show, a "0" digit always prints, a "#" digit prints only when significant, a comma
// groups thousands, and the digits after the point set the rounding, halves going away from zero.
TEST(FormatFloat, FormatsByPattern) {
  const TFormatCase cases[] = {
      {"0.0", 0.0, "0.0"},
      {"0.0", 2.0, "2.0"},
      {"0.0", 0.05, "0.1"},          // the decimal text 0.05 rounds up
      {"0.0", 1.25, "1.3"},          // an exact half goes away from zero
      {"0.0", -1.25, "-1.3"},
      {"0.0", 12345.67, "12345.7"},  // no grouping without a comma
      {"0.00", 0.125, "0.13"},
      {"0.00", -0.125, "-0.13"},
      {"0.00", 3.14159, "3.14"},
      {"0.000", 0.0625, "0.063"},
      {"0.000", 12.3456, "12.346"},
      {"00", 0, "00"},
      {"00", 1, "01"},
      {"00", 99, "99"},
      {"00", 100, "100"},
      {"00", 7.5, "08"},
      {"000", 5, "005"},
      {"0000", 42, "0042"},
      {"0000", 12345, "12345"},
      {"###,###", 0, ""},            // nothing significant: empty text
      {"###,###", 0.4, ""},
      {"###,###", -0.4, ""},
      {"###,###", 0.5, "1"},
      {"###,###", 999, "999"},
      {"###,###", 999.5, "1,000"},
      {"###,###", 1234, "1,234"},
      {"###,###", 1234567, "1,234,567"},
      {"###,###", -1234, "-1,234"},
      {"#,###,##0.0", 0, "0.0"},
      {"#,###,##0.0", 0.05, "0.1"},
      {"#,###,##0.0", 1234.56, "1,234.6"},
      {"#,###,##0.0", 999999.96, "1,000,000.0"},
      {"#,###,##0.0", 1234567.89, "1,234,567.9"},
      {"#,###,##0.0", -1234.5, "-1,234.5"},
      {"#,###,##0,0", 512001.4, "512,001"},  // no decimal point: whole numbers, grouped
      {"#,###,##0,0", 512001.5, "512,002"},
      {"#,###,##0,0", -512001.4, "-512,001"},
      {"#,###,##0,0", 1234567, "1,234,567"},
      {"#,###,##0,0", 5, "05"},               // two "0" digits are always shown
  };
  // The failure message names pattern and value, so a failing case stands out among the rest.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloat(c.Pattern, c.Value), c.Expected) << c.Pattern << " of " << c.Value;
  }
}

TEST(StrToInt, ConvertsDecimalText) {
  EXPECT_EQ(StrToInt("300"), 300);
  EXPECT_EQ(StrToInt("-5"), -5);
  EXPECT_EQ(StrToInt("2147483647"), 2147483647);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
}

// Each text is refused whole: empty, letters, trailing characters, a fraction, one past either end
// of the int32 range, hex and a lone sign.
TEST(StrToInt, RefusesBadTextNamingIt) {
  for (const char* text : {"", "abc", "12x", "1.5", "2147483648", "-2147483649", "0x10", "+"}) {
    EXPECT_THROW_MSG(StrToInt(text), TConvertError, std::string("'") + text + "'");
  }
}

TEST(StrToFloat, ConvertsDecimalText) {
  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat("-2.25e3"), -2250.0);
  EXPECT_DOUBLE_EQ(StrToFloat("7"), 7.0);
}

TEST(StrToFloat, RefusesBadTextNamingIt) {
  // Beyond malformed text, the words inf and nan and 1e999, which overflows a double, are refused
  // too.
  for (const char* text : {"", "abc", "1.5.2", "1,5", "0x10", "inf", "nan", "1e999", "--1"}) {
    EXPECT_THROW_MSG(StrToFloat(text), TConvertError, std::string("'") + text + "'");
  }
}

}  // namespace
}  // namespace quorvel
