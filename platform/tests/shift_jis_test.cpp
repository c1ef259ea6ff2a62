#include "platform/shift_jis.h"

#include <gtest/gtest.h>

namespace {

TEST(ShiftJis, Placeholder) { EXPECT_EQ(platform::ShiftJisToUtf8(std::string_view("abc")), "abc"); }

} // namespace
