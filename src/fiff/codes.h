#pragma once
// Texts of the dates and byte strings held in FIFF tag data, as functions of
// the values; the tag source's reads feed them. The names of codes are the
// reports' (report/code_names.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/format.h"

namespace quorvel {

// The value's 32-bit pattern as 8 upper-case hexadecimal digits.
std::string HexText(int32_t value);
// A measurement date as shown: seconds after 1970-01-01 00:00 plus 9 hours,
// counted modulo 2^32 seconds from 1899-12-30 00:00.
TDateTimeFields SecondsMoment(int32_t seconds);
// A birth day as shown; none for a Julian day before 1899-12-30 (files store
// 0 for an unknown birthday).
std::optional<TDateTimeFields> JulianMoment(int32_t julianDay);
std::string SecondsDateText(int32_t seconds);
// The empty text for a day before 1899-12-30.
std::string JulianDateText(int32_t julianDay);

// Whole years from birth to moment, by calendar year, month and day.
int AgeInYears(const TDateTimeFields& moment, const TDateTimeFields& birth);

// Appends the bytes 32 to 127 of bytes[0..n) to text and drops all others.
void AppendPrintable(std::string& text, const uint8_t* bytes, size_t n);

}  // namespace quorvel
