#include "soundscope/core/loop_schedule.h"

#include <gtest/gtest.h>

namespace soundscope {
namespace {

TEST(LoopSchedule, WholeSampleThenTheLoopPartForever) {
  LoopSchedule schedule;
  schedule.SetSample(1000, 400);
  const uint32_t tag = schedule.Begin();
  EXPECT_EQ(schedule.First(), (Segment{0, 1000}));
  EXPECT_EQ(schedule.Second(false), (Segment{400, 600}));
  // Each buffer that comes back is queued again with the loop part.
  for (int turn = 0; turn < 3; ++turn) EXPECT_EQ(schedule.Refill(tag, false), (Segment{400, 600}));
  // Ignoring the loop lets the queue run out.
  EXPECT_FALSE(schedule.Second(true));
  EXPECT_FALSE(schedule.Refill(tag, true));
}

TEST(LoopSchedule, StaleAndEndedPlaybacksQueueNothing) {
  LoopSchedule schedule;
  schedule.SetSample(1000, 0);
  const uint32_t old_tag = schedule.Begin();
  const uint32_t new_tag = schedule.Begin();
  EXPECT_NE(old_tag, new_tag);
  EXPECT_FALSE(schedule.Refill(old_tag, false));
  EXPECT_TRUE(schedule.Refill(new_tag, false));
  schedule.End();
  EXPECT_FALSE(schedule.Refill(new_tag, false));
  EXPECT_FALSE(schedule.Playing());
}

TEST(LoopSchedule, NoLoopOrAnEmptyOnePlaysOnce) {
  LoopSchedule schedule;
  schedule.SetSample(560, std::nullopt);
  uint32_t tag = schedule.Begin();
  EXPECT_FALSE(schedule.Second(false));
  EXPECT_FALSE(schedule.Refill(tag, false));
  schedule.SetSample(560, 560);
  tag = schedule.Begin();
  EXPECT_FALSE(schedule.Refill(tag, false));
  // Before any sample the first buffer is empty.
  LoopSchedule fresh;
  EXPECT_EQ(fresh.First().length, 0u);
}

} // namespace
} // namespace soundscope
