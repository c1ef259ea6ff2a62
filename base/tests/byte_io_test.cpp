#include "base/byte_io.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteReader, ReadsBothByteOrders) {
  const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  base::ByteReader le(data);
  EXPECT_EQ(le.ReadU16LE(), 0x3412);
  EXPECT_EQ(le.ReadU32LE(), 0xBC9A7856u);
  base::ByteReader be(data);
  EXPECT_EQ(be.ReadU8(), 0x12);
  EXPECT_EQ(be.ReadU32BE(), 0x3456789Au);
  EXPECT_EQ(be.ReadU8(), 0xBC);
  EXPECT_EQ(be.Remaining(), 0u);
}

TEST(ByteReader, ShortReadFailsAndKeepsPosition) {
  const uint8_t data[] = {1, 2, 3};
  base::ByteReader reader(data, 1);
  EXPECT_FALSE(reader.ReadU32LE());
  EXPECT_EQ(reader.Position(), 1u);
  EXPECT_EQ(reader.ReadU16BE(), 0x0203);
  EXPECT_FALSE(reader.ReadU8());
  EXPECT_FALSE(reader.Seek(4));
  EXPECT_TRUE(reader.Seek(3));
  EXPECT_FALSE(reader.Skip(1));
  EXPECT_FALSE(reader.ReadBytes(1));
  EXPECT_TRUE(reader.ReadBytes(0));
}

TEST(ByteWriter, WritesBothByteOrders) {
  std::vector<uint8_t> out;
  base::ByteWriter writer(out);
  writer.WriteU32BE(0x20);
  writer.WriteU16LE(0xBEEF);
  writer.WriteZeros(2);
  writer.WriteU32LE(0x01020304);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0x20, 0xEF, 0xBE, 0, 0, 4, 3, 2, 1}));
}

} // namespace
