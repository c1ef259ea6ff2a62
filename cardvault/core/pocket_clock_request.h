#pragma once

// The PocketStation's set-clock request, made from the PC's local time.
//
// Request (12 bytes): 0: 0x5C; 1-3: 0; 4-7: date; 8-11: time, each a 32-bit
// binary-coded decimal value stored little-endian:
//   date = year (4 digits) << 16 | month << 8 | day
//   time = weekday (1 Sunday .. 7 Saturday) << 24 | hour << 16 | minute << 8 | second
// so bytes 4-7 are day, month, the year's last two digits, the century, and
// bytes 8-11 second, minute, hour, weekday.

#include <cstdint>
#include <functional>
#include <vector>

namespace cardvault {

struct LocalTime {
  int year = 2000;      // 0 to 9999
  unsigned month = 1;   // 1-12
  unsigned day = 1;     // 1-31
  unsigned weekday = 0; // 0 Sunday .. 6 Saturday, as the C library counts
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0; // 0-59 (a leap second is sent as 59)
};

// Where the local time comes from; tests give a fixed one.
using TimeSource = std::function<LocalTime()>;

// The host's local time now.
LocalTime SystemLocalTime();

std::vector<uint8_t> SetClockRequest(const LocalTime& t);

} // namespace cardvault
