/*
 * Formats numbers and dates in fixed text forms and parses decimal text strictly. FormatFloat
 * reads its pattern into digit counts and a grouping flag, then gets rounded digits from
 * RoundedDigits, which works on a 60-place decimal printing of the magnitude; the sign is added
 * last. Parsing throws TConvertError on leftover text or an out-of-range value. Dates come from a
 * day count by whole-number arithmetic.
 */
#include "platform/format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/error.h"

namespace quorvel {

namespace {

// Rounds the decimal digits of |value| to `decimals` places, halves away from
// zero, working on the exact decimal expansion of the double so that values
// such as 0.05 round as their printed form suggests.
std::string RoundedDigits(double magnitude, int decimals, std::string* fraction) {
  // The largest double prints 309 integer digits, a point and 60 decimals, so 400 bytes hold any
  // magnitude.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.60f", magnitude);
  std::string text = buf;
  const auto dot = text.find('.');
  std::string integer = text.substr(0, dot);
  std::string frac = text.substr(dot + 1);
  // The first dropped digit decides. For 0.25 at one decimal, frac begins "25", the '5' at index 1
  // rounds up, and the result is 0.3.
  const bool round_up = frac[static_cast<size_t>(decimals)] >= '5';
  frac.resize(static_cast<size_t>(decimals));
  std::string digits = integer + frac;
  if (round_up) {
    // A carry runs left over nines. For 9.96 at one decimal, "99" becomes "00" and gets a leading
    // "1", so the result is whole "10" and fraction "0".
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[static_cast<size_t>(i)];
    }
  }
  *fraction = digits.substr(digits.size() - static_cast<size_t>(decimals));
  std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
  const auto first = whole.find_first_not_of('0');
  // Leading zeros are dropped, so 0.5 gives an empty whole part, which the caller pads back to the
  // pattern's minimum.
  return first == std::string::npos ? std::string() : whole.substr(first);
}

}  // namespace

std::string FormatFloat(const std::string& pattern, double value) {
  const auto dot = pattern.find('.');
  const std::string int_part = pattern.substr(0, dot);
  const std::string frac_part = dot == std::string::npos ? std::string() : pattern.substr(dot + 1);
  int min_int = 0;
  bool grouping = false;
  for (char c : int_part) {
    if (c == '0') ++min_int;
    if (c == ',') grouping = true;
  }
  int min_frac = 0, max_frac = 0;
  for (char c : frac_part) {
    // Each '0' raises the minimum to all the decimals seen so far, so "0.0#" gives a minimum of 1
    // and a maximum of 2.
    if (c == '0') min_frac = ++max_frac;
    if (c == '#') ++max_frac;
  }
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";

  std::string fraction;
  // Rounding is to the maximum number of decimals, then zeros are trimmed down to the minimum, so
  // "0.0#" with 2.50 gives "2.5".
  std::string whole = RoundedDigits(std::fabs(value), max_frac, &fraction);
  while (static_cast<int>(fraction.size()) > min_frac && fraction.back() == '0') fraction.pop_back();
  while (static_cast<int>(whole.size()) < min_int) whole.insert(whole.begin(), '0');
  if (grouping) {
    // Commas go in from the right every three digits: "1234567" becomes "1,234,567".
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ",");
  }
  std::string text = whole;
  if (!fraction.empty()) text += "." + fraction;
  // A negative value that rounds to all zeros gets no minus sign, so -0.04 with "0.0" gives "0.0".
  const bool nonzero = text.find_first_of("123456789") != std::string::npos;
  if (value < 0 && nonzero) text.insert(text.begin(), '-');
  return text;
}

int32_t StrToInt(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const char* begin = text.c_str();
  // Leading blanks are allowed as in the usual decimal conversion, nothing else.
  while (*begin == ' ') ++begin;
  const long long v = std::strtoll(begin, &end, 10);
  // ERANGE catches overflow of long long, and the bounds then catch overflow of 32 bits, so
  // "3000000000" is refused.
  if (end == begin || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
    throw TConvertError("'" + text + "' is not a valid integer value");
  }
  return static_cast<int32_t>(v);
}

double StrToFloat(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  // Only plain decimal numbers: no hexadecimal, infinity or NaN spellings.
  for (const char* p = begin; *p != '\0'; ++p) {
    const char c = *p;
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      throw TConvertError("'" + text + "' is not a valid floating point value");
    }
  }
  const double v = std::strtod(begin, &end);
  if (end == begin || *end != '\0' || errno == ERANGE) {
    throw TConvertError("'" + text + "' is not a valid floating point value");
  }
  return v;
}

TDateTimeFields DateTimeFromSeconds(uint64_t seconds) {
  const int64_t days = static_cast<int64_t>(seconds / 86400);
  const int64_t secs = static_cast<int64_t>(seconds % 86400);
  // Civil date from a day count (days since 1970-01-01; 1899-12-30 is -25569).
  int64_t z = days - 25569 + 719468;
  // Adding 719468 counts days from 0000-03-01, so each computed year ends with February and its
  // leap day. Eras are 400-year cycles of 146097 days, and the division is floored for negative
  // counts.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  TDateTimeFields f;
  f.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  f.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the next calendar year, because the computed year begins in
  // March.
  f.Year = static_cast<int>(yoe + era * 400 + (f.Month <= 2 ? 1 : 0));
  f.Hour = static_cast<int>(secs / 3600);
  f.Minute = static_cast<int>(secs / 60 % 60);
  f.Second = static_cast<int>(secs % 60);
  return f;
}

std::string DateTimeText(const TDateTimeFields& m) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", m.Year, m.Month, m.Day);
  std::string text = buf;
  if (m.Hour != 0 || m.Minute != 0 || m.Second != 0) {
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", m.Hour, m.Minute, m.Second);
    text += buf;
  }
  return text;
}

}  // namespace quorvel
