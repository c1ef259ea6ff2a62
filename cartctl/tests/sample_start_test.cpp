/*
 * Checks that a sound offset is accepted only if it equals a listed sample start, and that a
 * refusal points to the nearest starts on either side.
 */
#include "cartctl/core/sample_start.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cartctl {
namespace {

TEST(SampleStart, OnlyAListedStartGoesAndARefusalNamesTheNearestStarts) {
  const std::vector<uint32_t> starts = {0x1010, 0x1660, 0x2070};
  struct Row {
    const char* name;
    std::vector<uint32_t> starts;
    uint32_t offset;
    const char* said; // empty: taken
  };
  // 0x1670 lies 16 bytes past the start 0x1660, so both neighbours are named; beyond either end of
  // the list there is only one, and with an empty list none.
  const Row rows[] = {
      {"first start", starts, 0x1010, ""},
      {"last start", starts, 0x2070, ""},
      {"inside a sample", starts, 0x1670,
       "no sample starts at 001670 (the nearest starts are 001660 before it and "
       "002070 after it); --force"},
      {"before the first", starts, 0x0, "no sample starts at 000000 (the nearest start is 001010, after it)"},
      {"after the last", starts, 0x7FFF0,
       "no sample starts at 07FFF0 (the nearest start is 002070, before it)"},
      {"no samples", {}, 0x1010, "no sample starts at 001010 (sound memory holds no sample)"},
  };
  for (const Row& row : rows) {
    const base::Status checked = CheckSampleStart(row.starts, row.offset);
    EXPECT_EQ(checked.Ok(), *row.said == '\0') << row.name;
    if (checked) continue;
    EXPECT_EQ(checked.Failure().Code(), base::ErrorCode::BadValue) << row.name;
    // Only a part of the message is compared, so the text around it may change; the first refusal
    // must still go on to mention --force.
    EXPECT_NE(checked.Failure().Message().find(row.said), std::string::npos)
        << row.name << ": " << checked.Failure().Message();
  }
}

} // namespace
} // namespace cartctl
