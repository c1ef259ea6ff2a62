#include "cartctl/core/listings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace cartctl {
namespace {

// A directory record as the cartridge sends it: name, size, first block,
// then the save header with "SC", the icon flag and a Shift-JIS title.
cardvault::DirectoryRecord Record(const char* name, uint32_t blocks, uint8_t icon_flag,
                                  const char* title_sjis) {
  cardvault::DirectoryRecord r;
  std::memcpy(r.bytes.data(), name, std::strlen(name));
  const uint32_t size = blocks * 8192;
  for (int i = 0; i < 4; ++i) r.bytes[24 + i] = static_cast<uint8_t>(size >> (8 * i));
  r.bytes[32] = 'S';
  r.bytes[33] = 'C';
  r.bytes[34] = icon_flag;
  std::memcpy(r.bytes.data() + 36, title_sjis, std::strlen(title_sjis));
  return r;
}

TEST(Listings, CardListTextAndJson) {
  const cardvault::DirectoryRecord records[] = {
      Record("BESLES-00001GAME", 1, 0x11, "\x82\x60\x82\x61"),
      Record("BASLUS-00002", 3, 0x13, "RACE"),
  };
  const std::string text = CardListText(records, 4);
  EXPECT_NE(text.find(" 0  BESLES-00001GAME          1 block   1 frame   \xEF\xBC\xA1\xEF\xBC\xA2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" 1  BASLUS-00002              3 blocks  3 frames  RACE\n"), std::string::npos) << text;
  EXPECT_NE(text.find("2 saves, 4 of 15 blocks used, 11 free\n"), std::string::npos) << text;

  const std::string json = CardListJson(records, 4, 1);
  EXPECT_NE(json.find("\"title\": \"\xEF\xBC\xA1\xEF\xBC\xA2\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"blocks\": 3"), std::string::npos) << json;
  EXPECT_NE(json.find("\"free_blocks\": 11"), std::string::npos) << json;
  EXPECT_NE(json.find("\"slot\": 1"), std::string::npos) << json;
}

TEST(Listings, NamesThatNeedEscapingStayValidJson) {
  const cardvault::DirectoryRecord records[] = {Record("A\"B\\C\x01", 1, 0x11, "\x82")};
  const std::string json = CardListJson(records, 1, 0);
  EXPECT_NE(json.find("\"name\": \"A\\\"B\\\\C\\u0001\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"title\": \"\xEF\xBF\xBD\""), std::string::npos) << json;
}

TEST(Listings, SoundList) {
  const SampleEntry samples[] = {{0x1AC00, 960, true}, {0x7FF00, 256, false}};
  EXPECT_EQ(SoundListText(samples),
            "01AC00     960 bytes\n07FF00     256 bytes  (no end block)\n2 samples\n");
  const std::string json = SoundListJson(samples);
  EXPECT_NE(json.find("\"offset\": 109568"), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"01AC00\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"complete\": false"), std::string::npos) << json;
}

} // namespace
} // namespace cartctl
