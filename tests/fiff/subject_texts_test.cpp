// How each reader words the one subject record: the summary's age and letters,
// the examinee's, and the dates of a converted file.
#include "fiff/subject_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using K = TPersonFact::TKind;

constexpr int32_t kBorn19700615 = 2440753;
constexpr int32_t kMeasured20050614 = 1118707200;  // 00:00 UTC, shown 09:00
// One day (86,400 seconds) after the first measurement. By the constants' names this is the 35th
// birthday, so the cases expect 34 years at the earlier date and 35 at this one.
constexpr int32_t kMeasured20050615 = kMeasured20050614 + 86400;

// A record in file order: a date where Seconds is given, else a fact.
struct TEntry {
  int32_t Tag;
  std::optional<int32_t> Seconds;
  K Kind = K::BirthDay;
  int32_t Value = 0;
};

// Splits the entries into the subject's Dates and Facts, each kept in entry order with its Tag.
// The tags are therefore all that records how dates and facts interleave.
TSubject Record(const std::vector<TEntry>& entries) {
  TSubject s;
  for (const TEntry& e : entries) {
    if (e.Seconds) {
      // Every date built here gets 0 as its third member, the field the last test reads as
      // Microseconds.
      s.Dates.push_back({e.Tag, *e.Seconds, 0});
    } else {
      s.Facts.push_back({e.Kind, e.Tag, e.Value});
    }
  }
  return s;
}

TEntry Date(int32_t tag, int32_t seconds) { return {tag, seconds}; }
// Leaves Seconds empty so that Record files the entry as a fact. Date in turn leaves Kind and
// Value at defaults that Record ignores.
TEntry Fact(int32_t tag, K kind, int32_t value) { return {tag, std::nullopt, kind, value}; }

struct TAgeCase {
  const char* Name;
  std::vector<TEntry> Entries;
  // Empty when SummaryAge should find no age. Years and AfterTag are compared only when both sides
  // hold one.
  std::optional<int> SummaryYears;
  // In every case this is the tag of the record, date or birth day, at which a known birth day and
  // a date are first both present. Case one gives 2 and case two gives 3.
  int32_t SummaryAfterTag;
  // Empty whenever no usable age exists, even when a sex code is present.
  const char* Examinee;
};

TEST(SubjectTextsTest, EachReaderReckonsTheAgeByItsOwnRule) {
  // In the last case the final sex code 9 adds the ? after the years, and the earlier code 1 is
  // not used. The first two cases have no sex fact, so nothing follows the Y.
  const TAgeCase cases[] = {
      {"birth day first: the summary's age at the first date, the examinee's at the last",
       {Fact(1, K::BirthDay, kBorn19700615), Date(2, kMeasured20050614), Date(3, kMeasured20050615)},
       34, 2, "(35Y)"},
      {"dates first: the summary's age at the latest date before the birth day",
       {Date(1, kMeasured20050614), Date(2, kMeasured20050615), Fact(3, K::BirthDay, kBorn19700615)},
       35, 3, "(35Y)"},
      {"an unknown birth day reckons no age until a known one",
       {Date(1, kMeasured20050615), Fact(2, K::BirthDay, 0), Fact(3, K::Sex, 2)}, std::nullopt, 0, ""},
      {"the last birth day counts for the examinee, however the summary reckoned",
       {Date(1, kMeasured20050615), Fact(2, K::BirthDay, kBorn19700615), Fact(3, K::BirthDay, 0)}, 35, 2, ""},
      {"an age of -1 is the examinee's none",
       {Fact(1, K::BirthDay, kBorn19700615), Date(2, 0), Fact(3, K::Sex, 1)}, -1, 2, ""},
      {"no date, no age", {Fact(1, K::BirthDay, kBorn19700615), Fact(2, K::Sex, 1)}, std::nullopt, 0, ""},
      {"the last sex code names the examinee",
       {Fact(1, K::Sex, 1), Fact(2, K::BirthDay, kBorn19700615), Date(3, kMeasured20050615), Fact(4, K::Sex, 9)},
       35, 3, "(35Y?)"},
  };
  for (const TAgeCase& c : cases) {
    const TSubject s = Record(c.Entries);
    const std::optional<TPlacedAge> age = SummaryAge(s);
    // Presence is compared first and values only when both hold one, so a case expecting no age
    // never dereferences an empty optional.
    EXPECT_EQ(age.has_value(), c.SummaryYears.has_value()) << c.Name;
    if (age && c.SummaryYears) {
      EXPECT_EQ(age->Years, *c.SummaryYears) << c.Name;
      EXPECT_EQ(age->AfterTag, c.SummaryAfterTag) << c.Name;
    }
    EXPECT_EQ(ExamineeAgeAndSex(s), c.Examinee) << c.Name;
  }
}

// Code 1 is M in both readers and (R) for the hand. The summary turns every other code, including
// 0, 9 and -1, into F and (L). The examinee's text gives F for 2 alone and ? for the rest.
TEST(SubjectTextsTest, SexAndHandCodes) {
  const struct {
    int32_t Code;
    const char* Summary;
    const char* Examinee;
    const char* Hand;
  } cases[] = {
      {1, "M", "M", "(R)"}, {2, "F", "F", "(L)"}, {0, "F", "?", "(L)"}, {9, "F", "?", "(L)"}, {-1, "F", "?", "(L)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SummarySexText(c.Code), c.Summary) << c.Code;
    EXPECT_EQ(ExamineeSexText(c.Code), c.Examinee) << c.Code;
    EXPECT_EQ(SummaryHandText(c.Code), c.Hand) << c.Code;
  }
}

// FirstDate takes the first stored date, not the earliest. Tag 4 holds the later seconds yet is
// the one returned, along with its 250 microseconds.
TEST(SubjectTextsTest, TheFirstDateGivesTheTimeInUtc) {
  TSubject s;
  EXPECT_FALSE(FirstDate(s));
  s.Dates = {{4, kMeasured20050615, 250}, {7, kMeasured20050614, 0}};
  ASSERT_TRUE(FirstDate(s));
  EXPECT_EQ(FirstDate(s)->Tag, 4);
  EXPECT_EQ(FirstDate(s)->Microseconds, 250);
  // DateText formats a single date, here the second stored one, as year/month/day
  // hours:minutes:seconds with two-digit fields.
  EXPECT_EQ(DateText(s.Dates[1]), "2005/06/14 09:00:00");
}

}  // namespace
}  // namespace quorvel
