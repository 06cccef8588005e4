/*
 * Turns a clock's second count into calendar fields with the reentrant localtime_r and gmtime_r,
 * so a clock only has to supply Now. The system clock is one shared static, and a fixed clock is
 * built from local fields by mktime.
 */
#include "platform/clock.h"

namespace quorvel {

namespace {

class TSystemClock : public TClock {
 public:
  std::time_t Now() const override { return std::time(nullptr); }
};

}  // namespace

std::tm TClock::LocalNow() const {
  const std::time_t moment = Now();
  std::tm fields{};
  localtime_r(&moment, &fields);
  return fields;
}

std::tm TClock::UtcNow() const {
  const std::time_t moment = Now();
  std::tm fields{};
  gmtime_r(&moment, &fields);
  return fields;
}

const TClock& TClock::System() {
  static const TSystemClock clock;
  return clock;
}

TFixedClock TFixedClock::AtLocal(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  // std::tm counts years from 1900 and months from 0, so year 2024 and month 3 are stored as 124
  // and 2.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;  // as the time zone has it on that day
  return TFixedClock(std::mktime(&fields));
}

}  // namespace quorvel
