#include "cardvault/core/pocket_clock_request.h"

#include <algorithm>
#include <ctime>

#include "base/byte_io.h"

namespace cardvault {
namespace {

// `digits` decimal digits of `value` as BCD nibbles.
uint32_t Bcd(unsigned value, int digits) {
  uint32_t bcd = 0;
  for (int i = 0; i < digits; ++i) {
    bcd |= (value % 10) << (4 * i);
    value /= 10;
  }
  return bcd;
}

} // namespace

LocalTime SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = static_cast<unsigned>(parts.tm_mon + 1);
  t.day = static_cast<unsigned>(parts.tm_mday);
  t.weekday = static_cast<unsigned>(parts.tm_wday);
  t.hour = static_cast<unsigned>(parts.tm_hour);
  t.minute = static_cast<unsigned>(parts.tm_min);
  t.second = static_cast<unsigned>(parts.tm_sec);
  return t;
}

std::vector<uint8_t> SetClockRequest(const LocalTime& t) {
  const unsigned year = static_cast<unsigned>(std::clamp(t.year, 0, 9999));
  // The device's clock has no leap second.
  const unsigned second = std::min(t.second, 59u);
  const uint32_t date = Bcd(year, 4) << 16 | Bcd(t.month, 2) << 8 | Bcd(t.day, 2);
  const uint32_t time =
      Bcd(t.weekday + 1, 2) << 24 | Bcd(t.hour, 2) << 16 | Bcd(t.minute, 2) << 8 | Bcd(second, 2);
  std::vector<uint8_t> r(12, 0);
  r[0] = 0x5C;
  base::StoreU32LE(&r[4], date);
  base::StoreU32LE(&r[8], time);
  return r;
}

} // namespace cardvault
