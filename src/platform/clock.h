#pragma once
// Where the time of day enters what is written: a MAT-file header's date and
// a run's identifier. The programs read the system's clock; a test hands in a
// clock of its own, so that what is written can be known beforehand.
#include <ctime>

namespace quorvel {

class TClock {
 public:
  virtual ~TClock() = default;
  // Seconds since 1970-01-01 00:00 UTC.
  virtual std::time_t Now() const = 0;
  // The moment as calendar fields: in the machine's time zone, and in UTC.
  std::tm LocalNow() const;
  std::tm UtcNow() const;

  // The system's clock.
  static const TClock& System();
};

// A clock that stands still.
class TFixedClock : public TClock {
 public:
  explicit TFixedClock(std::time_t moment) : FMoment(moment) {}
  // The moment the machine's time zone shows as these fields (month 1 to 12).
  static TFixedClock AtLocal(int year, int month, int day, int hour, int minute, int second);
  std::time_t Now() const override { return FMoment; }

 private:
  std::time_t FMoment;
};

}  // namespace quorvel
