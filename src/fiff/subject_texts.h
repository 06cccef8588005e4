#pragma once
// How each reader words the one subject record (TSubject): the summary, the
// examinee and the dates of a converted file decode nothing themselves, and
// their rules, which differ on purpose, stand here side by side.
#include <cstdint>
#include <optional>
#include <string>

#include "fiff/recording_topics.h"

namespace quorvel {

// --- the summary ---

// "M" for male, "F" for every other code.
std::string SummarySexText(int32_t code);
// "(R)" for right-handed, "(L)" for every other code.
std::string SummaryHandText(int32_t code);

// The summary's age and the tag after whose text it stands: reckoned once,
// at the first date or birth day in file order at which a date has come and
// the latest birth day is a known day, from the latest of each so far. None
// where that never happens.
struct TPlacedAge {
  int Years = 0;
  int32_t AfterTag = kNoTag;
};
std::optional<TPlacedAge> SummaryAge(const TSubject& subject);

// --- the converted file ---

// "M", "F", and "?" for any other code.
std::string ExamineeSexText(int32_t code);
// What follows the examinee's name: "(35YF)", the age from the last birth
// day to the recording's last date and the last sex (no letter without one).
// Empty without a date and a known birth day, and for an age of -1.
std::string ExamineeAgeAndSex(const TSubject& subject);

// A date of the recording as ExamDate and the summary show it (9 hours after
// UTC, fiff/codes.h).
std::string DateText(const TMeasurementDate& date);
// The date the recording's time in UTC is given by: its first.
std::optional<TMeasurementDate> FirstDate(const TSubject& subject);

}  // namespace quorvel
