// The card operations against the simulated cartridge on real card images,
// in-process and over loopback TCP: every listing, download and re-upload
// must match the card byte for byte.

#include "cardvault/core/card_session.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "cardvault/core/icon.h"
#include "cardvault/core/save_file.h"
#include "cardvault/tests/session_rig.h"

namespace cardvault {
namespace {

using linktest::Way;
using test::ReadBack;
using test::SessionRig;
using test::TempFolder;

struct RealCardRow {
  const char* file;
  size_t files;
  uint32_t used_blocks;
};
// File and block counts as the cards' README describes them.
constexpr RealCardRow REAL_CARDS[] = {
    {"m1-japanese.mcd", 10, 14},
    {"diablo-japan.mcd", 3, 12},
    {"castlevania-chronicles-usa.mcd", 2, 2},
    {"memcardpro-9-MemoryCard2-1.mcd", 13, 15},
    {"memcardpro-MemoryCard2-2.mcd", 5, 15},
    {"memcardpro-MemoryCard2-3.mcd", 8, 8},
    {"gran-turismo-26537-dexdrive.mcr", 2, 8},
    {"epsxe000.mcr", 7, 7},
    {"suikoden2-vmp.mcr", 7, 14},
};

class CardSessionOnRealCards : public ::testing::TestWithParam<Way> {};

TEST_P(CardSessionOnRealCards, ListingMatchesTheCard) {
  for (const RealCardRow& row : REAL_CARDS) {
    SessionRig rig(GetParam(), test::CardsInSlots(row.file));
    ASSERT_TRUE(rig.rig.ok) << row.file;
    const Listing listing = rig.List();
    ASSERT_TRUE(listing.status) << row.file << ": " << listing.status.Failure().Message();
    EXPECT_EQ(listing.message, StatusMessage::Clear) << row.file;
    EXPECT_TRUE(rig.session.LinkReady());
    EXPECT_TRUE(rig.session.CardListed());
    EXPECT_FALSE(rig.session.NoCard());
    EXPECT_FALSE(rig.session.PocketStationPresent());
    ASSERT_EQ(listing.records.size(), row.files) << row.file;
    EXPECT_EQ(listing.used_blocks, row.used_blocks) << row.file;
    const auto files = rig.Files(0);
    ASSERT_EQ(listing.icons.size(), files.size()) << row.file;
    for (size_t i = 0; i < files.size(); ++i) {
      const DirectoryRecord& record = listing.records[i];
      EXPECT_EQ(record.Name(), files[i].name) << row.file << " file " << i;
      EXPECT_EQ(record.FirstBlock(), files[i].first_block) << row.file << " file " << i;
      // The listing reads the header frame and the first icon frame,
      // whatever the icon flag counts.
      const auto data = rig.FileData(0, i);
      ASSERT_GE(data.size(), ICON_HEADER_MAX_READ);
      EXPECT_TRUE(
          std::equal(listing.icons[i].begin(), listing.icons[i].begin() + ICON_HEADER_READ, data.begin()))
          << row.file << " file " << i;
      EXPECT_TRUE(std::all_of(listing.icons[i].begin() + ICON_HEADER_READ, listing.icons[i].end(),
                              [](uint8_t b) { return b == 0; }))
          << row.file << " file " << i;
      EXPECT_TRUE(std::equal(record.bytes.begin() + RECORD_HEADER, record.bytes.end(), data.begin()))
          << row.file << " file " << i;
    }
  }
}

// The second step of a listing with icons brings each animated icon's
// other frames, byte for byte as the card holds them, and nothing beyond
// the frames the flag counts; the link carries one read per animated save.
TEST_P(CardSessionOnRealCards, MoreIconFramesCompleteTheAnimatedIcons) {
  size_t animated_seen = 0;
  for (const RealCardRow& row : REAL_CARDS) {
    SessionRig rig(GetParam(), test::CardsInSlots(row.file));
    Listing listing = rig.List();
    ASSERT_TRUE(listing.status) << row.file;
    size_t animated = 0;
    for (const DirectoryRecord& record : listing.records) animated += IconFrameCount(record.IconFlag()) > 1;
    animated_seen += animated;
    auto claim = LinkClaim::Try(rig.rig.link);
    ASSERT_TRUE(claim);
    // Given way after the first read, then gone on from where it stopped.
    size_t asked = 0;
    const auto stopped = rig.session.ReadMoreIconFrames(0, listing.records, listing.icons, 0,
                                                        [&asked] { return ++asked > 1; });
    ASSERT_TRUE(stopped) << row.file << ": " << stopped.Failure().Message();
    EXPECT_EQ(asked, std::min<size_t>(animated, 2)) << row.file;
    if (animated > 1) {
      EXPECT_LT(*stopped, listing.records.size()) << row.file;
    }
    const auto next = rig.session.ReadMoreIconFrames(0, listing.records, listing.icons, *stopped);
    ASSERT_TRUE(next) << row.file << ": " << next.Failure().Message();
    EXPECT_EQ(*next, listing.records.size()) << row.file;
    for (size_t i = 0; i < listing.records.size(); ++i) {
      const size_t read =
          HEADER_ICON_FRAMES + ICON_FRAME_SIZE * IconFrameCount(listing.records[i].IconFlag());
      const auto data = rig.FileData(0, i);
      EXPECT_TRUE(std::equal(listing.icons[i].begin(), listing.icons[i].begin() + read, data.begin()))
          << row.file << " file " << i;
      EXPECT_TRUE(std::all_of(listing.icons[i].begin() + read, listing.icons[i].end(),
                              [](uint8_t b) { return b == 0; }))
          << row.file << " file " << i;
    }
  }
  EXPECT_GT(animated_seen, 0u) << "no card with an animated icon";
}

TEST_P(CardSessionOnRealCards, DownloadsAndReuploadsMatchByteForByte) {
  for (const RealCardRow& row : REAL_CARDS) {
    SessionRig rig(GetParam(), test::CardsInSlots(row.file));
    TempFolder folder;
    const Listing listing = rig.List(false);
    ASSERT_EQ(listing.records.size(), row.files) << row.file;
    EXPECT_TRUE(listing.icons.empty()); // no icon reads without "Show Icon"

    // The whole card, then each file as a save file.
    ASSERT_TRUE(rig.session.DownloadCard(0, folder.Path("card.dat"))) << row.file;
    const auto image = ReadBack(folder.Path("card.dat"));
    EXPECT_EQ(image, rig.CardBytes(0)) << row.file;

    std::vector<std::vector<uint8_t>> saves;
    for (size_t i = 0; i < listing.records.size(); ++i) {
      const std::string path = folder.Path("save" + std::to_string(i));
      const auto status =
          rig.session.DownloadFile(0, *ListedAt(listing.records, static_cast<uint8_t>(i)), path);
      ASSERT_TRUE(status) << row.file << ": " << status.Failure().Message();
      saves.push_back(ReadBack(path));
      const auto data = rig.FileData(0, i);
      ASSERT_EQ(saves.back().size(), cardfile::NAME_HEADER_SIZE + data.size());
      const auto header = test::NameHeaderOf(listing.records[i].Name());
      EXPECT_TRUE(std::equal(header.begin(), header.end(), saves.back().begin())) << row.file;
      EXPECT_TRUE(std::equal(data.begin(), data.end(), saves.back().begin() + cardfile::NAME_HEADER_SIZE))
          << row.file;
    }

    // The card image over an empty card in slot 1 gives the same card.
    ASSERT_TRUE(rig.session.UploadCard(1, image)) << row.file;
    EXPECT_EQ(rig.CardBytes(1), image) << row.file;

    // Every save deleted from slot 1 and uploaded again has the same bytes
    // (a full card has no room to replace a file in place).
    for (size_t i = 0; i < saves.size(); ++i) {
      const Listing before = rig.List(false, 1);
      if (const auto check = CheckSaveFile(saves[i]); !check) {
        // The damaged save header ("C\0" in place of "SC") cannot be uploaded.
        EXPECT_NE(saves[i][cardfile::NAME_HEADER_SIZE], 'S') << row.file << " save " << i;
        continue;
      }
      const auto same = PlanUpload(saves[i], before.records, 0);
      ASSERT_TRUE(same.replaces) << row.file << " save " << i;
      ASSERT_TRUE(rig.session.DeleteFileUnchecked(1, *same.replaces)) << row.file;
      const Listing now = rig.List(false, 1);
      const auto plan = PlanUpload(saves[i], now.records, now.used_blocks);
      ASSERT_EQ(plan.verdict, UploadVerdict::Ok) << row.file << " save " << i;
      EXPECT_FALSE(plan.replaces);
      const auto status = rig.session.UploadFile(1, *plan.save, std::nullopt);
      ASSERT_TRUE(status) << row.file << ": " << status.Failure().Message();
    }
    // Same files, same data, whatever order the blocks now have.
    const auto before = rig.Files(0);
    const auto after = rig.Files(1);
    ASSERT_EQ(after.size(), before.size()) << row.file;
    for (size_t i = 0; i < before.size(); ++i) {
      size_t j = 0;
      while (j < after.size() && after[j].name != before[i].name) ++j;
      ASSERT_LT(j, after.size()) << row.file << " " << before[i].name;
      EXPECT_EQ(rig.FileData(1, j), rig.FileData(0, i)) << row.file << " " << before[i].name;
    }
  }
}

TEST_P(CardSessionOnRealCards, IconExportOfARealSave) {
  SessionRig rig(GetParam(), test::CardsInSlots("m1-japanese.mcd"));
  TempFolder folder;
  const Listing listing = rig.List(false);
  ASSERT_FALSE(listing.records.empty());
  for (size_t i = 0; i < listing.records.size(); ++i) {
    const std::string path = folder.Path("icon" + std::to_string(i) + ".bmp");
    ASSERT_TRUE(rig.session.ExportIcon(0, *ListedAt(listing.records, static_cast<uint8_t>(i)), path));
    const uint32_t frames = (listing.records[i].IconFlag() & 3) ? (listing.records[i].IconFlag() & 3) : 1;
    const auto bmp = ReadBack(path);
    ASSERT_EQ(bmp.size(), 118 + 128 * frames) << i;
    EXPECT_EQ(bmp[0], 'B');
  }
}

TEST_P(CardSessionOnRealCards, DeleteRemovesThatFileOnly) {
  SessionRig rig(GetParam(), test::CardsInSlots("epsxe000.mcr"));
  const Listing listing = rig.List(false);
  ASSERT_EQ(listing.records.size(), 7u);
  ASSERT_TRUE(rig.session.DeleteFileUnchecked(0, 2));
  const Listing after = rig.List(false);
  ASSERT_EQ(after.records.size(), 6u);
  for (const DirectoryRecord& record : after.records) EXPECT_NE(record.Name(), listing.records[2].Name());
  EXPECT_EQ(after.used_blocks, listing.used_blocks - listing.records[2].BlockCount());
}

INSTANTIATE_TEST_SUITE_P(Ways, CardSessionOnRealCards, ::testing::Values(Way::BuiltIn, Way::Tcp),
                         [](const auto& info) { return std::string(linktest::WayName(info.param)); });

} // namespace
} // namespace cardvault
