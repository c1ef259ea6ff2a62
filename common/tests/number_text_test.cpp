#include "common/number_text.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatHex, Placeholder) {
  std::string out;
  common::FormatHex(0x1AC00, 6, out);
  EXPECT_EQ(out, "01AC00");
}

} // namespace
