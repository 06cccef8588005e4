// How each reader words the one subject record.
#include "fiff/subject_texts.h"

#include "fiff/codes.h"
#include "fiff/tag_kinds.h"

namespace quorvel {

// Only the male code gives "M"; female, unknown and any other code all give "F".
std::string SummarySexText(int32_t code) { return code == subject::Male ? "M" : "F"; }

std::string SummaryHandText(int32_t code) { return code == subject::RightHanded ? "(R)" : "(L)"; }

// Merges the two tag-ordered lists like a merge step, taking the lower tag each time. Example: a
// date at tag 5 and a birth day at tag 9 gives nothing at tag 5 and the age at tag 9, so AfterTag
// is 9.
std::optional<TPlacedAge> SummaryAge(const TSubject& subject) {
  std::optional<TDateTimeFields> measured, born;
  auto date = subject.Dates.begin();
  auto fact = subject.Facts.begin();
  // The dates and the facts, each in file order, walked together.
  while (date != subject.Dates.end() || fact != subject.Facts.end()) {
    // On equal tags the fact is taken first, since the date needs a strictly smaller tag.
    const bool date_first = fact == subject.Facts.end() || (date != subject.Dates.end() && date->Tag < fact->Tag);
    int32_t tag = kNoTag;
    if (date_first) {
      measured = SecondsMoment(date->Seconds);
      tag = (date++)->Tag;
    } else if (fact->Kind == TPersonFact::TKind::BirthDay) {
      // A later birth day that JulianMoment cannot place clears born again.
      born = JulianMoment(fact->Value);
      tag = (fact++)->Tag;
    } else {
      // Facts of other kinds are passed over without ending the walk.
      ++fact;
      continue;
    }
    // Checked after every date or birth day, so the first step at which both are present decides,
    // and later entries are never looked at.
    if (measured && born) return TPlacedAge{AgeInYears(*measured, *born), tag};
  }
  return std::nullopt;
}

std::string ExamineeSexText(int32_t code) {
  return code == subject::Male ? "M" : code == subject::Female ? "F" : "?";
}

// Uses only the last date and the last birth day, not the file-order walk of SummaryAge. Example:
// age 35 and the female code give "(35YF)"; with no sex tag it gives "(35Y)".
std::string ExamineeAgeAndSex(const TSubject& subject) {
  const std::optional<int32_t> birth_day = subject.Last(TPersonFact::TKind::BirthDay);
  if (subject.Dates.empty() || !birth_day) return {};
  const std::optional<TDateTimeFields> born = JulianMoment(*birth_day);
  if (!born) return {};
  const int age = AgeInYears(SecondsMoment(subject.Dates.back().Seconds), *born);
  if (age == -1) return {};
  const std::optional<int32_t> sex = subject.Last(TPersonFact::TKind::Sex);
  return "(" + std::to_string(age) + "Y" + (sex ? ExamineeSexText(*sex) : std::string()) + ")";
}

std::string DateText(const TMeasurementDate& date) { return SecondsDateText(date.Seconds); }

std::optional<TMeasurementDate> FirstDate(const TSubject& subject) {
  if (subject.Dates.empty()) return std::nullopt;
  return subject.Dates.front();
}

}  // namespace quorvel
