#pragma once

// The PocketStation's calendar clock.
//
// The clock runs on an injected millisecond source (any epoch, never going
// back) so that tests can step time by hand. It starts at 2000-01-01
// 00:00:00 and keeps running from whatever a set-clock request gives it.
//
// On the link, date and time are 32-bit binary-coded decimal values:
//   date = year (4 digits) << 16 | month << 8 | day
//   time = weekday (1 Sunday .. 7 Saturday) << 24 | hour << 16 | minute << 8 | second

#include <cstdint>
#include <functional>
#include <optional>

namespace cartsim {

using MillisecondClock = std::function<int64_t()>;

// The host's steady clock in milliseconds.
MillisecondClock SteadyMillisecondClock();

struct PocketDateTime {
  int year = 2000;
  unsigned month = 1;   // 1-12
  unsigned day = 1;     // 1-31
  unsigned weekday = 7; // 1 Sunday .. 7 Saturday
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  bool operator==(const PocketDateTime&) const = default;
};

// Nothing when a digit is not decimal or the date or time does not exist.
// The weekday is taken from the date, not from the request: a clock that
// counts on by itself must keep the two in step.
std::optional<PocketDateTime> DecodeClock(uint32_t date_bcd, uint32_t time_bcd);
uint32_t EncodeClockDate(const PocketDateTime& t);
uint32_t EncodeClockTime(const PocketDateTime& t);

class PocketClock {
public:
  explicit PocketClock(MillisecondClock source);

  void Set(const PocketDateTime& t);
  PocketDateTime Now() const;
  // The reading as seconds since 1970-01-01 00:00:00, and setting it so.
  int64_t Seconds() const;
  void SetSeconds(int64_t seconds);
  // The source's milliseconds, for what moves faster than the clock.
  int64_t Milliseconds() const { return m_source(); }

private:
  MillisecondClock m_source;
  int64_t m_base_seconds = 0; // seconds since 1970-01-01 at the moment of the last Set
  int64_t m_base_ms = 0;      // source reading at that moment
};

} // namespace cartsim
