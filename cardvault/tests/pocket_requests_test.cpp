// PocketStation request layouts, the clock request, serial numbers as
// typed, and the display picture's bit order: no link.

#include "cardvault/core/pocket_requests.h"

#include <gtest/gtest.h>

#include <vector>

#include "cardvault/core/pocket_clock_request.h"
#include "cardvault/core/pocket_picture.h"

namespace cardvault {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(PocketRequestsTest, ClockRequestIsBcdLittleEndian) {
  struct Row {
    const char* name;
    LocalTime time;
    Bytes expected;
  };
  const Row rows[] = {
      {"Sunday 2023-12-31 23:59:58",
       {2023, 12, 31, 0, 23, 59, 58},
       {0x5C, 0, 0, 0, 0x31, 0x12, 0x23, 0x20, 0x58, 0x59, 0x23, 0x01}},
      {"Saturday 2000-01-01 00:00:00",
       {2000, 1, 1, 6, 0, 0, 0},
       {0x5C, 0, 0, 0, 0x01, 0x01, 0x00, 0x20, 0, 0, 0, 0x07}},
      {"leap second sent as 59",
       {1999, 6, 30, 3, 23, 59, 60},
       {0x5C, 0, 0, 0, 0x30, 0x06, 0x99, 0x19, 0x59, 0x59, 0x23, 0x04}},
  };
  for (const Row& row : rows) EXPECT_EQ(SetClockRequest(row.time), row.expected) << row.name;
}

TEST(PocketRequestsTest, MemoryRequestLayouts) {
  const Bytes read = ReadMemoryRequest(0x04000080);
  ASSERT_EQ(read.size(), 265u);
  EXPECT_EQ(Bytes(read.begin(), read.begin() + 13),
            (Bytes{0x5B, 0x01, 0x00, 0x80, 0x00, 0x00, 0x04, 0x80, 0x00, 0x01, 0x00, 0x00, 0x00}));
  EXPECT_EQ(std::count(read.begin() + 13, read.end(), 0), 252);

  const Bytes word = WriteWordRequest(0x104, 0x604);
  EXPECT_EQ(word, (Bytes{0x5C, 0x01, 0x00, 0x04, 0x01, 0, 0, 0x04, 0x06, 0x04, 0x06, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(QueryRequest(), Bytes({0x5A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(RunRoutineRequest(), Bytes({0x5D, 0, 0, 0, 0, 0}));
}

TEST(PocketRequestsTest, SerialWritesCarryTheWordAndTheWholeRoutine) {
  const auto code = SerialRoutineCode();
  ASSERT_GE(code.size(), 8u);
  ASSERT_LE(code.size() + 4, 0x100u) << "the routine must end by 0x6FF";

  const auto writes = SerialWriteRequests(SerialWord(1234567));
  ASSERT_EQ(writes[0].size(), 265u);
  ASSERT_EQ(writes[1].size(), 265u);
  EXPECT_EQ(Bytes(writes[0].begin(), writes[0].begin() + 13),
            (Bytes{0x5C, 0x01, 0x00, 0x00, 0x06, 0, 0, 0x80, 0x06, 0x87, 0xD6, 0x12, 0x41}));
  EXPECT_EQ(Bytes(writes[1].begin(), writes[1].begin() + 9),
            (Bytes{0x5C, 0x01, 0x00, 0x80, 0x06, 0, 0, 0x80, 0x06}));
  // Both writes together hold the routine from 0x604 on, then zeros.
  Bytes area(writes[0].begin() + 9, writes[0].begin() + 137);
  area.insert(area.end(), writes[1].begin() + 9, writes[1].begin() + 137);
  EXPECT_TRUE(std::equal(code.begin(), code.end(), area.begin() + 4));
  EXPECT_EQ(std::count(area.begin() + 4 + code.size(), area.end(), 0), static_cast<long>(252 - code.size()));
  EXPECT_EQ(writes[2], WriteWordRequest(0x104, 0x604));
}

TEST(PocketRequestsTest, SerialNumbersAsTyped) {
  struct Row {
    const char* text;
    int64_t number; // -1: refused
  };
  const Row rows[] = {
      {"1234567", 1234567},
      {"  42 ", 42},
      {"0", 0},
      {"16777215", 16777215},
      {"16777216", -1},
      {"-1", -1},
      {"abc", -1},
      {"", -1},
      {"12a", -1},
      {"+5", -1},
      {"99999999999999999999", -1},
  };
  for (const Row& row : rows) {
    const auto parsed = ParseSerialNumber(row.text);
    if (row.number < 0) {
      ASSERT_FALSE(parsed) << row.text;
      EXPECT_EQ(parsed.Failure().Code(), base::ErrorCode::BadValue);
      EXPECT_NE(parsed.Failure().Message().find(row.text), std::string::npos) << row.text;
    } else {
      ASSERT_TRUE(parsed) << row.text;
      EXPECT_EQ(*parsed, static_cast<uint32_t>(row.number)) << row.text;
    }
  }
  EXPECT_EQ(SerialWord(1234567), 0x4112D687u);
  EXPECT_EQ(SerialWord(0), 0x41000000u);
}

TEST(PocketRequestsTest, RepliesTooShortAreLinkErrors) {
  Bytes query(20, 0);
  query[8] = 0x87;
  query[9] = 0xD6;
  query[10] = 0x12;
  query[11] = 0x41;
  EXPECT_EQ(*QuerySerialNumber(query), 1234567u);
  EXPECT_EQ(QuerySerialNumber(Bytes(10, 0)).Failure().Code(), base::ErrorCode::Link);
  EXPECT_EQ(ReadMemoryData(Bytes(136, 0)).Failure().Code(), base::ErrorCode::Link);
  Bytes reply(265, 0);
  reply[9] = 0xAB;
  reply[136] = 0xCD;
  const auto chunk = ReadMemoryData(reply);
  ASSERT_TRUE(chunk);
  EXPECT_EQ((*chunk)[0], 0xAB);
  EXPECT_EQ((*chunk)[127], 0xCD);
}

TEST(PocketPictureTest, BitZeroIsTheLeftmostPixelAndRowsGoTopDown) {
  DisplayPicture picture{};
  picture[0] = 0x01;   // top-left corner
  picture[7] = 0x80;   // row 1, x 31
  picture[127] = 0x80; // bottom-right corner
  EXPECT_TRUE(IsDarkPixel(picture, 0, 0));
  EXPECT_FALSE(IsDarkPixel(picture, 1, 0));
  EXPECT_TRUE(IsDarkPixel(picture, 31, 1));
  EXPECT_TRUE(IsDarkPixel(picture, 31, 31));
  EXPECT_FALSE(IsDarkPixel(picture, 32, 0));
  const DisplayPicture high = LeftmostInHighBit(picture);
  EXPECT_EQ(high[0], 0x80);
  EXPECT_EQ(high[7], 0x01);
  EXPECT_EQ(high[127], 0x01);
  EXPECT_EQ(std::count(high.begin(), high.end(), 0), 125);
}

} // namespace
} // namespace cardvault
