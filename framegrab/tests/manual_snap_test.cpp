// The Manual Snap dialog's checks, with the values users type.

#include "framegrab/core/manual_snap.h"

#include <gtest/gtest.h>

namespace framegrab {
namespace {

// Covers the way from typed text to a snap request: ReadEditNumber turns an edit's text into an
// unsigned number, and ApplyManualSnap rounds and checks such numbers and stores them in the
// request. Text that isn't a plain number reads as 0, signs included, while spaces around it are
// allowed and too large a number stops at 4294967295. The 0 is harmless for X and Y but refused
// for width and height, which is how an empty edit gets caught.
TEST(ManualSnap, EditTextReadsAsAnUnsignedNumber) {
  struct Row {
    const char* text;
    uint32_t value;
  };
  constexpr Row ROWS[] = {
      {"", 0},
      {"0", 0},
      {"512", 512},
      {" 64 ", 64},
      {"abc", 0},
      {"12x", 0},
      {"-4", 0},
      {"+4", 0},
      {"4294967295", 4294967295u},
      {"99999999999999999999", 4294967295u},
      {"1 2", 0},
  };
  for (const Row& row : ROWS) EXPECT_EQ(ReadEditNumber(row.text), row.value) << '"' << row.text << '"';
}

// Values are taken in the order X, Y, width, height, depth, and the first bad one ends the work:
// earlier ones stay stored, later ones keep their old values. Y alone is stored before its check,
// cut to 65535 if larger.
TEST(ManualSnap, ValuesAreRoundedAndChecked) {
  struct Row {
    const char* name;
    ManualSnapInput typed;
    bool valid;
    ManualField field; // when invalid
    SnapRequest stored;
  };
  // None of these numbers is typed in a row, so a field left untouched can be told from one that
  // was stored.
  const SnapRequest before{DEPTH_15, 100, 200, 300, 400};
  // X 0xFFFFFFFF guards the rounding: adding 3 in 32 bits would wrap to 2, round down to 0 and
  // pass.
  const Row rows[] = {
      {"X 5 becomes 8", {5, 0, 256, 240, false}, true, {}, {DEPTH_15, 8, 0, 256, 240}},
      {"W 1 becomes 4", {0, 0, 1, 240, true}, true, {}, {DEPTH_24, 0, 0, 4, 240}},
      {"W 1021 becomes 1024", {0, 0, 1021, 1, false}, true, {}, {DEPTH_15, 0, 0, 1024, 1}},
      {"W 1024, Y 512, H 512", {1024, 512, 1024, 512, true}, true, {}, {DEPTH_24, 1024, 512, 1024, 512}},
      {"X 1021 becomes 1024", {1021, 0, 4, 1, false}, true, {}, {DEPTH_15, 1024, 0, 4, 1}},
      {"X 1025", {1025, 0, 256, 240, false}, false, ManualField::X, before},
      {"X past 32 bits", {0xFFFFFFFF, 0, 256, 240, false}, false, ManualField::X, before},
      {"Y 513 stored and refused",
       {4, 513, 256, 240, false},
       false,
       ManualField::Y,
       {DEPTH_15, 4, 513, 300, 400}},
      {"Y 600 stored and refused",
       {0, 600, 256, 240, false},
       false,
       ManualField::Y,
       {DEPTH_15, 0, 600, 300, 400}},
      {"Y 70000 kept as 65535",
       {0, 70000, 256, 240, false},
       false,
       ManualField::Y,
       {DEPTH_15, 0, 65535, 300, 400}},
      {"W 0", {0, 0, 0, 240, false}, false, ManualField::Width, {DEPTH_15, 0, 0, 300, 400}},
      {"W 1025", {0, 0, 1025, 240, false}, false, ManualField::Width, {DEPTH_15, 0, 0, 300, 400}},
      {"H 0", {0, 0, 256, 0, true}, false, ManualField::Height, {DEPTH_15, 0, 0, 256, 400}},
      {"H 513", {0, 0, 256, 513, true}, false, ManualField::Height, {DEPTH_15, 0, 0, 256, 400}},
  };
  for (const Row& row : rows) {
    SnapRequest request = before;
    ManualField field = ManualField::X;
    const auto status = ApplyManualSnap(row.typed, request, &field);
    EXPECT_EQ(status.Ok(), row.valid) << row.name;
    // The field is compared for refused rows alone; a good row names none.
    if (!row.valid) {
      EXPECT_EQ(field, row.field) << row.name;
      EXPECT_EQ(status.Failure().Code(), base::ErrorCode::BadValue) << row.name;
    }
    EXPECT_EQ(request.depth, row.stored.depth) << row.name;
    EXPECT_EQ(request.x, row.stored.x) << row.name;
    EXPECT_EQ(request.y, row.stored.y) << row.name;
    EXPECT_EQ(request.width, row.stored.width) << row.name;
    EXPECT_EQ(request.height, row.stored.height) << row.name;
  }
}

} // namespace
} // namespace framegrab
