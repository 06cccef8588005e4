// Texts of the dates and byte strings held in FIFF tag data.
#include "fiff/codes.h"

#include <cstdio>

namespace quorvel {

namespace {

// Seconds from 1899-12-30 00:00 to 1970-01-01 09:00: measurement dates are
// shown 9 hours after UTC.
constexpr uint32_t kShiftedUnixEpoch = 2209194000u;
// Julian day number of 1899-12-30.
constexpr int32_t kJulianDay18991230 = 2415019;
constexpr uint64_t kSecondsPerDay = 86400;

}  // namespace

int AgeInYears(const TDateTimeFields& moment, const TDateTimeFields& birth) {
  int age = moment.Year - birth.Year;
  if (moment.Month < birth.Month || (moment.Month == birth.Month && moment.Day < birth.Day)) --age;
  return age;
}

std::string HexText(int32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<uint32_t>(value));
  return buf;
}

void AppendPrintable(std::string& text, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] >= 32 && bytes[i] <= 127) text += static_cast<char>(bytes[i]);
  }
}

TDateTimeFields SecondsMoment(int32_t seconds) {
  // Unsigned 32-bit arithmetic wraps large dates to moments after 1899-12-30.
  const uint32_t since1899 = static_cast<uint32_t>(seconds) + kShiftedUnixEpoch;
  return DateTimeFromSeconds(since1899);
}

std::optional<TDateTimeFields> JulianMoment(int32_t julianDay) {
  if (julianDay < kJulianDay18991230) return std::nullopt;
  const uint64_t days = static_cast<uint64_t>(int64_t{julianDay} - kJulianDay18991230);
  return DateTimeFromSeconds(days * kSecondsPerDay);
}

std::string SecondsDateText(int32_t seconds) { return DateTimeText(SecondsMoment(seconds)); }

std::string JulianDateText(int32_t julianDay) {
  const std::optional<TDateTimeFields> day = JulianMoment(julianDay);
  return day ? DateTimeText(*day) : std::string();
}

}  // namespace quorvel
