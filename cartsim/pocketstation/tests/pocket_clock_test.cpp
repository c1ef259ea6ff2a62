/*
 * Checks the BCD decoder against real and impossible dates and times, then steps a clock by hand
 * over a year's end. The source is a lambda over a local variable, so no test waits for real time.
 */
#include "cartsim/pocketstation/pocket_clock.h"

#include <gtest/gtest.h>

namespace cartsim {
namespace {

TEST(PocketClockTest, DecodesOnlyDatesAndTimesThatExist) {
  struct Row {
    const char* name;
    uint32_t date, time;
    std::optional<PocketDateTime> expected;
  };
  const Row rows[] = {
      {"new year's eve", 0x20231231, 0x01235958, PocketDateTime{2023, 12, 31, 1, 23, 59, 58}},
      // The weekday comes from the date: the request's 05 is overruled.
      {"leap day", 0x20240229, 0x05000000, PocketDateTime{2024, 2, 29, 5, 0, 0, 0}},
      {"no leap day", 0x20230229, 0x01000000, std::nullopt},
      {"hex digit", 0x2023121A, 0x01000000, std::nullopt},
      {"month 13", 0x20231301, 0x01000000, std::nullopt},
      {"hour 24", 0x20231231, 0x01240000, std::nullopt},
      {"second 60", 0x20231231, 0x01000060, std::nullopt},
      {"day 0", 0x20231200, 0x01000000, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(DecodeClock(row.date, row.time), row.expected) << row.name;
}

TEST(PocketClockTest, CountsOnFromTheSetTimeAcrossTheYear) {
  // A source that does not start at zero shows that only the time elapsed since the last Set
  // counts.
  int64_t ms = 5000;
  PocketClock clock([&] { return ms; });
  EXPECT_EQ(clock.Now(), (PocketDateTime{2000, 1, 1, 7, 0, 0, 0})) << "starts on Saturday 1 January 2000";

  clock.Set(*DecodeClock(0x20231231, 0x01235958));
  // One millisecond short of two seconds: 23:59:58 plus 1999 ms still reads 59, as part seconds
  // are dropped. The next millisecond rolls second, day and year together.
  ms += 1999;
  EXPECT_EQ(clock.Now().second, 59u);
  ms += 1;
  const PocketDateTime t = clock.Now();
  EXPECT_EQ(t, (PocketDateTime{2024, 1, 1, 2, 0, 0, 0}));
  EXPECT_EQ(EncodeClockDate(t), 0x20240101u);
  EXPECT_EQ(EncodeClockTime(t), 0x02000000u);
}

} // namespace
} // namespace cartsim
