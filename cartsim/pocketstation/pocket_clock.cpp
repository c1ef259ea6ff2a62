/*
 * Keeps the date and time as seconds since 1970, paired with the millisecond reading taken when
 * they were set. Reading the clock adds the time elapsed since then, so nothing has to tick. The
 * encoding functions translate between calendar fields and the packed BCD words, one decimal digit
 * per 4 bits.
 */
#include "cartsim/pocketstation/pocket_clock.h"

#include <chrono>

namespace cartsim {
namespace {

// Bits above the requested digits are ignored, so callers can shift without masking: 0x19991231 >>
// 8 with two digits gives 12.
std::optional<unsigned> FromBcd(uint32_t value, int digits) {
  unsigned result = 0;
  for (int i = digits - 1; i >= 0; --i) {
    const unsigned digit = (value >> (4 * i)) & 0xF;
    if (digit > 9) return std::nullopt;
    result = result * 10 + digit;
  }
  return result;
}

uint32_t ToBcd(unsigned value, int digits) {
  uint32_t result = 0;
  // Fills from the lowest digit up: 59 becomes 9, then 5 << 4 is added, giving 0x59.
  for (int i = 0; i < digits; ++i, value /= 10) result |= (value % 10) << (4 * i);
  return result;
}

unsigned WeekdayOf(const std::chrono::year_month_day& date) {
  // The library counts Sunday as 0, so the result runs from 1 for Sunday to 7 for Saturday.
  return std::chrono::weekday(std::chrono::sys_days(date)).c_encoding() + 1;
}

int64_t ToSeconds(const PocketDateTime& t) {
  using namespace std::chrono;
  const sys_days days(year(t.year) / month(t.month) / day(t.day));
  return int64_t{days.time_since_epoch().count()} * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

PocketDateTime FromSeconds(int64_t seconds) {
  using namespace std::chrono;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 becomes day -1 with 86399
  // seconds left, 23:59:59 on 31 December 1969.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const year_month_day date{sys_days(std::chrono::days(days))};
  PocketDateTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<unsigned>(date.month());
  t.day = static_cast<unsigned>(date.day());
  t.weekday = WeekdayOf(date);
  t.hour = static_cast<unsigned>(rest / 3600);
  t.minute = static_cast<unsigned>(rest / 60 % 60);
  t.second = static_cast<unsigned>(rest % 60);
  return t;
}

} // namespace

MillisecondClock SteadyMillisecondClock() {
  return [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  };
}

std::optional<PocketDateTime> DecodeClock(uint32_t date_bcd, uint32_t time_bcd) {
  const auto year = FromBcd(date_bcd >> 16, 4);
  const auto month = FromBcd(date_bcd >> 8, 2);
  const auto day = FromBcd(date_bcd, 2);
  const auto hour = FromBcd(time_bcd >> 16, 2);
  const auto minute = FromBcd(time_bcd >> 8, 2);
  const auto second = FromBcd(time_bcd, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(*month), std::chrono::day(*day)};
  // The digits may be valid but the date not, such as 30 February.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  // The weekday is worked out from the date; the top byte of the time word is not consulted.
  return PocketDateTime{static_cast<int>(*year), *month, *day, WeekdayOf(date), *hour, *minute, *second};
}

uint32_t EncodeClockDate(const PocketDateTime& t) {
  return ToBcd(static_cast<unsigned>(t.year), 4) << 16 | ToBcd(t.month, 2) << 8 | ToBcd(t.day, 2);
}

uint32_t EncodeClockTime(const PocketDateTime& t) {
  return ToBcd(t.weekday, 2) << 24 | ToBcd(t.hour, 2) << 16 | ToBcd(t.minute, 2) << 8 | ToBcd(t.second, 2);
}

PocketClock::PocketClock(MillisecondClock source) : m_source(std::move(source)) {
  // Must come before Set(), which calls the source.
  if (!m_source) m_source = SteadyMillisecondClock();
  Set(PocketDateTime{});
}

void PocketClock::Set(const PocketDateTime& t) {
  m_base_seconds = ToSeconds(t);
  m_base_ms = m_source();
}

PocketDateTime PocketClock::Now() const { return FromSeconds(Seconds()); }

int64_t PocketClock::Seconds() const {
  int64_t elapsed = m_source() - m_base_ms;
  // If the source runs backwards past the base, the clock holds at the set time.
  if (elapsed < 0) elapsed = 0;
  // Whole seconds only: 1999 ms count as 1. The base stays put, so the fraction is not lost to
  // later reads.
  return m_base_seconds + elapsed / 1000;
}

void PocketClock::SetSeconds(int64_t seconds) {
  // Both halves of the base change together, as in Set(); a stale reading would add the old
  // elapsed time to the new value.
  m_base_seconds = seconds;
  m_base_ms = m_source();
}

} // namespace cartsim
