// Deleted saves found and brought back, renames and the formatted card, on
// the directory frames of the real cards (../shared/data/cards).

#include "cardvault/core/directory_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/file_io.h"
#include "cardvault/core/deleted_saves.h"
#include "cardvault/core/icon_animation.h"
#include "cardvault/core/save_identity.h"
#include "cardvault/core/save_rename.h"

namespace cardvault {
namespace {

// The card whose README says it holds deleted frames among two live files.
constexpr char DELETED_CARD[] = "gran-turismo-26537-dexdrive.mcr";

// A file that can't be read gives an empty vector instead of a failure, so a test has to check the
// size where an empty card could pass by mistake.
std::vector<uint8_t> RealCard(const std::string& name) {
  auto bytes = base::ReadWholeFile(std::string(SUITE_SHARED_DATA) + "/cards/" + name, base::CARD_SIZE);
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

// The span points into the card itself, so writing through it edits the vector. The frame's
// checksum is left as it was.
std::span<uint8_t> Frame(std::vector<uint8_t>& card, size_t block) { return FrameOfBlock(std::span(card), block); }

TEST(DeletedSaves, FoundOnTheRealCards) {
  struct Row {
    const char* file;
    // Compared as a whole vector, so the order in which the saves are found counts too. An empty
    // list says that nothing deleted may be reported.
    std::vector<uint8_t> first_blocks;
  };
  const Row rows[] = {
      {DELETED_CARD, {0, 2, 3, 5, 8}},
      {"m1-japanese.mcd", {}},
      {"diablo-japan.mcd", {}},
      {"castlevania-chronicles-usa.mcd", {}},
      {"memcardpro-9-MemoryCard2-1.mcd", {}},
      {"memcardpro-MemoryCard2-2.mcd", {}},
      {"memcardpro-MemoryCard2-3.mcd", {}},
      {"epsxe000.mcr", {}},
      {"suikoden2-vmp.mcr", {}},
  };
  for (const Row& row : rows) {
    const auto card = RealCard(row.file);
    // Without this stop an unreadable file would reach the search as an empty vector, and a row
    // that expects no deleted saves could pass without a card.
    ASSERT_EQ(card.size(), base::CARD_SIZE) << row.file;
    std::vector<uint8_t> firsts;
    for (const DeletedSave& save : FindDeletedSaves(card)) firsts.push_back(save.first_block);
    EXPECT_EQ(firsts, row.first_blocks) << row.file;
  }
}

TEST(DeletedSaves, ChainsOfTheDeletedCardAreWholeAndFree) {
  const auto card = RealCard(DELETED_CARD);
  const auto found = FindDeletedSaves(card);
  // The loop below indexes rows by the position in found, so a sixth save would read past the end
  // of the table.
  ASSERT_EQ(found.size(), 5u);
  struct Row {
    const char* name;
    std::vector<uint8_t> blocks;
  };
  const Row rows[] = {
      {"GT_COMPRESS01", {0, 1}},
      {"BASLUS-00495WARZONE", {2, 4}}, // around block 3, a deleted save of its own
      {"BASCUS-94163FF7-S13", {3}},
      {"BASCUS-94163FF7-S14", {5}},
      {"BASCUS-94163FF7-S12", {8}},
  };
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].name, rows[i].name) << i;
    EXPECT_EQ(found[i].blocks, rows[i].blocks) << rows[i].name;
    EXPECT_EQ(found[i].BlockCount(), rows[i].blocks.size()) << rows[i].name;
    EXPECT_TRUE(found[i].Restorable()) << rows[i].name << ": " << ObstacleText(found[i]);
  }
}

TEST(DeletedSaves, WhatStopsARestoreIsTold) {
  // Each row spoils one thing on a fresh copy of the card and names the obstacle that must then be
  // reported for the save starting at block.
  struct Row {
    const char* what;
    uint8_t block;                                  // the deleted save looked at
    // A plain function pointer is enough because the lambdas capture nothing. They don't recompute
    // the checksum, so a deleted save has to be listed even when its own first frame was edited.
    void (*change)(std::vector<uint8_t>& card);     // done to the card first
    RestoreObstacle obstacle;
    const char* text;
  };
  const Row rows[] = {
      {"second block taken by a save", 0,
       [](std::vector<uint8_t>& card) { Frame(card, 1)[FRAME_STATE] = static_cast<uint8_t>(FrameState::Last); },
       RestoreObstacle::BlockReused, "block 1 of it now belongs to another save"},
      {"second block formatted free", 0,
       [](std::vector<uint8_t>& card) { Frame(card, 1)[FRAME_STATE] = static_cast<uint8_t>(FrameState::Free); },
       RestoreObstacle::BlockReused, "block 1 of it now belongs to another save"},
      {"next outside the card", 2, [](std::vector<uint8_t>& card) { Frame(card, 2)[FRAME_NEXT] = 20; },
       RestoreObstacle::ChainBroken, "its chain of blocks is broken after block 2"},
      {"chain loops", 2, [](std::vector<uint8_t>& card) { Frame(card, 2)[FRAME_NEXT] = 2; },
       RestoreObstacle::ChainBroken, "its chain of blocks is broken after block 2"},
      {"chain runs on past its size", 3, [](std::vector<uint8_t>& card) { Frame(card, 3)[FRAME_NEXT] = 4; },
       RestoreObstacle::ChainBroken, "its chain of blocks is broken after block 3"},
      {"size of no block", 5, [](std::vector<uint8_t>& card) { base::StoreU32LE(&Frame(card, 5)[FRAME_SIZE_FIELD], 0); },
       RestoreObstacle::NoRoom, "its size (0 bytes) is not 1 to 15 whole blocks"},
      {"a live save has its name", 8,
       [](std::vector<uint8_t>& card) {
         // Block 6 begins a live save, so giving it this name makes it clash with the deleted save
         // at block 8. The 19 characters are written without a terminator; the bytes after them
         // stay as they were.
         const std::string name = "BASCUS-94163FF7-S12";
         std::copy(name.begin(), name.end(), Frame(card, 6).begin() + FRAME_NAME);
       },
       RestoreObstacle::NameTaken, "a save named BASCUS-94163FF7-S12 is on the card"},
  };
  for (const Row& row : rows) {
    auto card = RealCard(DELETED_CARD);
    row.change(card);
    const auto found = FindDeletedSaves(card);
    // Looked up by first block and not by position, since an edit to the card may change what else
    // is listed.
    const auto save = std::find_if(found.begin(), found.end(),
                                   [&](const DeletedSave& s) { return s.first_block == row.block; });
    ASSERT_NE(save, found.end()) << row.what;
    EXPECT_EQ(save->obstacle, row.obstacle) << row.what;
    EXPECT_EQ(ObstacleText(*save), row.text) << row.what;
    // The restore is asked for on the card alone, without the obstacle found above, so it has to
    // come to the same refusal by itself.
    const auto restored = RestoredDirectory(card, row.block);
    ASSERT_FALSE(restored) << row.what;
    EXPECT_EQ(restored.Failure().Code(), base::ErrorCode::Unsupported) << row.what;
    // A search and not an equality, which lets the failure's message carry more words around the
    // obstacle's text.
    EXPECT_NE(restored.Failure().Message().find(row.text), std::string::npos) << row.what;
  }
}

TEST(DeletedSaves, RestoreMakesTheChainLiveAndTouchesNothingElse) {
  const auto card = RealCard(DELETED_CARD);
  // The result is the new directory and not a whole card; the card passed in is const and serves
  // below as the state before.
  const auto restored = RestoredDirectory(card, 2);
  ASSERT_TRUE(restored) << restored.Failure().Message();
  ASSERT_EQ(restored->size(), DIRECTORY_BYTES);
  for (size_t block = 0; block < base::CARD_DATA_BLOCKS; ++block) {
    const auto before = FrameOfBlock(std::span<const uint8_t>(card), block);
    const auto after = FrameOfBlock(std::span<const uint8_t>(*restored), block);
    // Checked on the untouched frames as well, which therefore must already have been right on the
    // card file.
    EXPECT_EQ(after[FRAME_CHECKSUM], FrameChecksum(after)) << "block " << block;
    if (block == 2 || block == 4) {
      // A chain of two blocks has a first frame (0x51) and a last one (0x53), with no middle frame
      // between them.
      EXPECT_EQ(after[FRAME_STATE], block == 2 ? 0x51 : 0x53) << "block " << block;
      // The range leaves out the first byte, the state, and the last, the checksum that follows
      // from it. Size, next and name in between have to survive the restore unchanged.
      EXPECT_TRUE(std::equal(before.begin() + 1, before.end() - 1, after.begin() + 1)) << "block " << block;
    } else {
      EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "block " << block;
    }
  }
  // Starts false so that the check below passes only if ChainOf sets it.
  bool intact = false;
  EXPECT_EQ(ChainOf(*restored, 2, &intact), (std::vector<uint8_t>{2, 4}));
  EXPECT_TRUE(intact);
  // It is no longer among the deleted ones; the others still are.
  EXPECT_EQ(FindDeletedSaves(*restored).size(), 4u);
  // No deleted save starts at block 6 (a live one does).
  const auto none = RestoredDirectory(card, 6);
  // Changed, unlike the Unsupported of a blocked restore, says that the request no longer fits the
  // card: block 6 holds no deleted save to bring back.
  ASSERT_FALSE(none);
  EXPECT_EQ(none.Failure().Code(), base::ErrorCode::Changed);
}

TEST(LiveChains, FollowedThroughTheRealCards) {
  const auto card = RealCard(DELETED_CARD);
  bool intact = false;
  // The chain skips block 8, which starts a deleted save of its own, so it has to come from the
  // next fields and not from counting blocks upwards.
  EXPECT_EQ(ChainOf(card, 6, &intact), (std::vector<uint8_t>{6, 7, 9, 10, 11}));
  EXPECT_TRUE(intact);
  auto broken = card;
  Frame(broken, 9)[FRAME_NEXT] = 3; // into a deleted frame
  // Block 9 pointed to 10 and now points to 3. The walk keeps what it had gathered up to 9, leaves
  // 3 out and reports the break through intact, which was still true from the call before.
  EXPECT_EQ(ChainOf(broken, 6, &intact), (std::vector<uint8_t>{6, 7, 9}));
  EXPECT_FALSE(intact);
}

TEST(SaveNames, CheckedLikeAnUploadedName) {
  // A record's position in this list is the number that the messages quote and that except refers
  // to.
  std::vector<DirectoryRecord> listed(2);
  const std::string taken = "BASLUS-00958GS2-1";
  std::copy(taken.begin(), taken.end(), listed[0].bytes.begin());
  const std::string other = "BASLUS-00958GS2-2";
  std::copy(other.begin(), other.end(), listed[1].bytes.begin());
  struct Row {
    // A std::string and not a const char*, so that the row with a zero byte inside keeps all 4
    // characters and the fault is found at position 2.
    std::string name;
    // The record being renamed, left out of the search for duplicates so that a save may keep its
    // own name. With nullopt every record counts, as for a new save: the name of record 0 is then
    // refused.
    std::optional<uint8_t> except;
    bool ok;
    const char* message;
    // Malformed names give BadValue, the default; the rows with a name already in use override it.
    base::ErrorCode code = base::ErrorCode::BadValue;
  };
  const Row rows[] = {
      {"BASLUS-00958GS2-9", 0, true, ""},
      {"BASLUS-00958GS2-1", 0, true, ""}, // its own name again
      {"BASLUS-00958GS2-2", 0, false, "a save named BASLUS-00958GS2-2 is already on the card (number 1)",
       base::ErrorCode::Unsupported},
      {"BASLUS-00958GS2-1", std::nullopt, false, "a save named BASLUS-00958GS2-1 is already on the card (number 0)",
       base::ErrorCode::Unsupported},
      {"", 0, false, "name: expected 1 to 20 characters, found 0"},
      {"BASLUS-00958GS2-12345", 0, false, "name: expected 1 to 20 characters, found 21"},
      {std::string("AB\0C", 4), 0, false, "name: expected printable ASCII, found byte 0 at 2"},
      {"AB\x1b", std::nullopt, false, "name: expected printable ASCII, found byte 27 at 2"},
  };
  for (const Row& row : rows) {
    const base::Status status = CheckSaveName(row.name, listed, row.except);
    EXPECT_EQ(static_cast<bool>(status), row.ok) << row.name;
    if (!status) {
      EXPECT_EQ(status.Failure().Code(), row.code) << row.name;
      EXPECT_EQ(status.Failure().Message(), row.message) << row.name;
    }
  }
}

TEST(SaveNames, RenameRewritesTheFirstFrameAlone) {
  const auto card = RealCard("suikoden2-vmp.mcr");
  // The old name goes along with the block as proof that the frame is still the expected save. The
  // new name is shorter on purpose: if the rest of the old one showed through, it would read
  // BASLUS-00958XS2-2.
  const auto renamed = RenamedDirectory(card, 2, "BASLUS-00958GS2-2", "BASLUS-00958X");
  ASSERT_TRUE(renamed) << renamed.Failure().Message();
  for (size_t block = 0; block < base::CARD_DATA_BLOCKS; ++block) {
    const auto before = FrameOfBlock(std::span<const uint8_t>(card), block);
    const auto after = FrameOfBlock(std::span<const uint8_t>(*renamed), block);
    if (block != 2) {
      EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << block;
      continue;
    }
    EXPECT_EQ(DirectoryFrame::From(after).name, "BASLUS-00958X");
    EXPECT_EQ(DirectoryFrame::From(after).size, DirectoryFrame::From(before).size);
    EXPECT_EQ(after[FRAME_CHECKSUM], FrameChecksum(after));
  }
  // A frame that is no longer that save's is not renamed.
  const auto stale = RenamedDirectory(card, 3, "BASLUS-00958GS2-2", "X");
  ASSERT_FALSE(stale);
  // Block 3 doesn't start the save of that name, so the call fails with Changed and gives no
  // directory.
  EXPECT_EQ(stale.Failure().Code(), base::ErrorCode::Changed);
}

TEST(FormattedCard, EveryBlockFreeAndEveryChecksumRight) {
  const auto card = FormattedCardImage();
  ASSERT_EQ(card.size(), base::CARD_SIZE);
  EXPECT_EQ(card[0], 'M');
  EXPECT_EQ(card[1], 'C');
  // Frame 0, the 15 directory frames and the 20 frames after them.
  for (size_t frame = 0; frame < 36; ++frame) {
    const auto bytes = std::span(card).subspan(frame * base::CARD_FRAME_SIZE, base::CARD_FRAME_SIZE);
    EXPECT_EQ(bytes[FRAME_CHECKSUM], FrameChecksum(bytes)) << frame;
  }
  for (size_t block = 0; block < base::CARD_DATA_BLOCKS; ++block) {
    const DirectoryFrame frame = DirectoryFrame::From(FrameOfBlock(std::span<const uint8_t>(card), block));
    EXPECT_EQ(frame.state, 0xA0) << block;
    EXPECT_EQ(frame.next, FRAME_NO_NEXT) << block;
  }
  EXPECT_TRUE(FindDeletedSaves(card).empty());
  // Frame 63, the last of the card's first block (64 frames of 128 bytes), has to repeat frame 0
  // byte for byte.
  EXPECT_TRUE(std::equal(card.begin(), card.begin() + 128, card.begin() + 63 * 128));
}

TEST(IconAnimation, PaceFromTheFlag) {
  struct Row {
    // The low four bits give the number of icon frames, which also sets the pace: 16 blanks a
    // frame for two, 11 for three, at 60 blanks a second.
    uint8_t flag;
    uint64_t elapsed_ms;
    uint32_t frame;
    // Whole milliseconds, rounded down: 16 blanks are 266.67 ms and give 266. Zero means a still
    // icon.
    uint32_t period_ms;
  };
  constexpr Row rows[] = {
      {0x11, 0, 0, 0},      {0x11, 5000, 0, 0},  // one frame: still
      {0x10, 5000, 0, 0},                        // no count: one frame
      {0x12, 0, 0, 266},    {0x12, 266, 0, 266}, // 15.96 blanks: still frame 0
      {0x12, 267, 1, 266},  {0x12, 533, 1, 266}, {0x12, 534, 0, 266},
      {0x13, 0, 0, 183},    {0x13, 184, 1, 183}, {0x13, 367, 2, 183}, {0x13, 550, 0, 183},
      {0x13, 60000, 0, 183}, // 3600 blanks: 327 frames and 3 blanks: 327 % 3 = 0
  };
  for (const Row& row : rows) {
    // The frame has to be worked out from blanks and not from the rounded period. At 533 ms 31.98
    // blanks have passed, 31 / 16 = 1, so frame 1; 533 / 266 would give 2 and wrap to frame 0 too
    // early.
    EXPECT_EQ(IconFrameAt(row.flag, row.elapsed_ms), row.frame)
        << std::hex << int(row.flag) << std::dec << " at " << row.elapsed_ms;
    // The cast makes the stream print the flag as a number; a uint8_t would come out as a
    // character.
    EXPECT_EQ(IconFramePeriodMs(row.flag), row.period_ms) << std::hex << int(row.flag);
  }
}

TEST(SaveIdentity, ProductCodeAndRegionFromTheName) {
  struct Row {
    const char* name;
    // The ten characters after the two-letter prefix, or empty if the name doesn't have that form.
    // Text after the code is dropped: BISLPS-01416-DIAB-01 gives SLPS-01416.
    const char* code;
    const char* region;
  };
  constexpr Row rows[] = {
      {"BASLUS-00958GS2-1", "SLUS-00958", "America"},
      {"BESLES-02380GAME", "SLES-02380", "Europe"},
      {"BISLPS-01416-DIAB-01", "SLPS-01416", "Japan"},
      {"BASLUS-00620", "SLUS-00620", "America"},
      {"GT_COMPRESS01", "", ""},
      {"BXSLUS-00958", "", ""},
      {"BASLUS-009", "", "America"},
      {"", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ProductCodeOf(row.name), row.code) << row.name;
    // Judged apart from the code: BASLUS-009 has too few digits for a product code, yet its BA
    // still gives America. BX is no known prefix and yields neither.
    EXPECT_EQ(RegionOf(row.name), row.region) << row.name;
  }
}

} // namespace
} // namespace cardvault
