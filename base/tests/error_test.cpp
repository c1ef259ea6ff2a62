#include "base/error.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

base::Result<int> Half(int n) {
  if (n % 2 != 0)
    return base::Error(base::ErrorCode::BadValue, "expected an even number, found " + std::to_string(n));
  return n / 2;
}

TEST(Error, ResultCarriesValueOrError) {
  const base::Result<int> good = Half(8);
  ASSERT_TRUE(good.Ok());
  EXPECT_TRUE(static_cast<bool>(good));
  EXPECT_EQ(*good, 4);

  const base::Result<int> bad = Half(3);
  ASSERT_FALSE(bad.Ok());
  EXPECT_FALSE(static_cast<bool>(bad));
  EXPECT_EQ(bad.Failure().Code(), base::ErrorCode::BadValue);
  EXPECT_EQ(bad.Failure().Message(), "expected an even number, found 3");
}

TEST(Error, InPutsContextBeforeTheMessageAndKeepsTheCode) {
  const base::Error e(base::ErrorCode::Truncated, "expected 40 bytes, found 12");
  const base::Error framed = e.In("icon.bmp");
  EXPECT_EQ(framed.Code(), base::ErrorCode::Truncated);
  EXPECT_EQ(framed.Message(), "icon.bmp: expected 40 bytes, found 12");
  EXPECT_EQ(e.Message(), "expected 40 bytes, found 12") << "the error it came from is unchanged";
}

TEST(Error, StatusAndMoveOnlyValues) {
  const base::Status done;
  EXPECT_TRUE(done.Ok());
  const base::Status failed = base::Error(base::ErrorCode::Io, "cannot write out.vag");
  ASSERT_FALSE(failed.Ok());
  EXPECT_EQ(failed.Failure().Code(), base::ErrorCode::Io);

  base::Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
  ASSERT_TRUE(owned.Ok());
  std::unique_ptr<int> taken = std::move(owned).Value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
}

} // namespace
