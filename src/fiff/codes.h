#pragma once
// Texts of the codes, dates and byte strings held in FIFF tag data, as
// functions of the values; the tag source's reads feed them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/format.h"

namespace quorvel {

struct TIdentifier;

// The value's 32-bit pattern as 8 upper-case hexadecimal digits.
std::string HexText(int32_t value);
// "ver 1.3. LAN:00001234 00005678 2004/10/21 12:40:00"
std::string IdText(const TIdentifier& id);

// Names of codes; a code a table does not know is "???".
std::string BlockKindText(int32_t blockKind);
std::string FrameName(int32_t frame);
std::string ProjectionKindName(int32_t kind);
std::string PixelEncodingName(int32_t encoding);
std::string MriSourceName(int32_t source);
std::string BemSurfaceName(int32_t surface);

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
