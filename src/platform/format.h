#pragma once
// Number and date texts. Fixed formats, never the machine's locale: decimal
// point ".", thousands separator ",", dates yyyy/mm/dd, times hh:nn:ss.
#include <concepts>
#include <cstdint>
#include <string>

namespace quorvel {

// Formats value by a pattern such as "0.0", "00", "###,###" or "#,###,##0.0":
// "0" is a digit always shown, "#" a digit shown only when significant, a comma
// among the integer digits asks for thousands grouping, "." is the decimal
// point. The value is rounded to the decimals shown, halves away from zero.
std::string FormatFloat(const std::string& pattern, double value);

// A whole number with its thousands grouped: "1,234,567".
template <std::integral T>
std::string GroupedText(T n) {
  return FormatFloat("#,##0", static_cast<double>(n));
}

// Decimal text to numbers; bad text throws TConvertError naming the text.
int32_t StrToInt(const std::string& text);
double StrToFloat(const std::string& text);

// A calendar moment, counted from 1899-12-30 00:00:00.
struct TDateTimeFields {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0;
};

// The moment seconds after 1899-12-30 00:00:00.
TDateTimeFields DateTimeFromSeconds(uint64_t seconds);

// "yyyy/mm/dd hh:nn:ss", or "yyyy/mm/dd" alone when the time is 00:00:00.
std::string DateTimeText(const TDateTimeFields& moment);

}  // namespace quorvel
