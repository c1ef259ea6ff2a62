#include "cardfile/save_container.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/card_geometry.h"
#include "cardfile/card_container.h"
#include "fixtures.h"

namespace cardfile {
namespace {

using testing::CardSave;
using testing::ListSaves;
using testing::ReadShared;
using testing::SharedFolder;

ReadSave MustRead(const std::string& relative) {
  const auto bytes = ReadShared(relative);
  auto read = ReadSaveFile(bytes, relative);
  EXPECT_TRUE(read) << relative << ": " << (read ? "" : read.Failure().Message());
  return read ? *read : ReadSave{};
}

std::vector<CardSave> SavesOn(const std::string& card_file) {
  const auto bytes = ReadShared(card_file);
  const auto card = ReadCardFile(bytes, card_file);
  EXPECT_TRUE(card) << card_file;
  return card ? ListSaves(card->card) : std::vector<CardSave>{};
}

std::vector<uint8_t> BlocksOf(const std::string& card_file, const std::string& name) {
  for (const CardSave& save : SavesOn(card_file)) {
    if (save.name == name) return save.data;
  }
  ADD_FAILURE() << name << " is not on " << card_file;
  return {};
}

TEST(SaveFixtures, EveryFileReadsAndWritesBackToTheSameSave) {
  struct Folder {
    const char* name;
    SaveFormat format;
  };
  constexpr Folder FOLDERS[] = {
      {"psv", SaveFormat::Psv}, {"mcs", SaveFormat::Mcs}, {"rawsave", SaveFormat::Headerless}};
  size_t files = 0;
  for (const Folder& folder : FOLDERS) {
    for (const std::string& name : SharedFolder(std::string("formats/") + folder.name)) {
      SCOPED_TRACE(name);
      const std::string relative = std::string("formats/") + folder.name + "/" + name;
      const ReadSave read = MustRead(relative);
      ++files;
      EXPECT_EQ(read.format, folder.format);
      EXPECT_TRUE(read.repairs.empty());
      ASSERT_FALSE(read.save.blocks.empty());
      EXPECT_EQ(read.save.blocks[3],
                read.save.blocks.size() / base::CARD_BLOCK_SIZE); // the title frame's count
      for (const SaveFormat format :
           {SaveFormat::NameHeader, SaveFormat::Mcs, SaveFormat::Psv, SaveFormat::Headerless}) {
        const auto written = WriteSaveFile(format, read.save);
        // A headerless save's name comes from its file's name.
        const auto again = ReadSaveFile(written, "x/" + read.save.name + ".srm");
        ASSERT_TRUE(again) << again.Failure().Message();
        EXPECT_EQ(again->format, format);
        EXPECT_EQ(again->save.name, read.save.name);
        EXPECT_EQ(again->save.blocks, read.save.blocks);
        EXPECT_TRUE(again->repairs.empty());
      }
      const auto written = WriteSaveFile(read.format, read.save);
      const auto fixture = ReadShared(relative);
      if (read.format == SaveFormat::Mcs) {
        // The frame is rebuilt: the stale next link goes, the rest is as the card had it.
        EXPECT_TRUE(std::equal(written.begin() + 128, written.end(), fixture.begin() + 128, fixture.end()));
        EXPECT_EQ(written[8], 0xFF);
        EXPECT_EQ(written[9], 0xFF);
      } else if (name != "sfex2plus.psv") { // its seed is not the 00..13 every new file gets
        EXPECT_EQ(written, fixture);
      }
    }
  }
  EXPECT_EQ(files, 5u + 5u + 17u);
}

TEST(SaveFixtures, SameSavesAsOnTheCards) {
  struct Pair {
    const char* save_file;
    const char* name;
    const char* card_file;
  };
  constexpr Pair PAIRS[] = {
      {"formats/psv/sfex2plus.psv", "BASLUS-01105SYSTEM", "formats/raw/sfex2plus-17782.mcr"},
      {"formats/psv/sotn-japan.psv", "BISLPM-86023DRAX01", "formats/raw/sotn-japan.mcr"},
      {"formats/psv/tekken3-japan-rev1.psv", "BISLPS-01300TEKKEN-3", "formats/raw/tekken3-japan-rev1.mcr"},
      {"formats/psv/suikoden2-gs2-7.psv", "BASLUS-00958GS2-7", "formats/vmp/suikoden2-psp.vmp"},
      {"formats/psv/rayman-usa.psv", "BISLUS-00005pas49990", nullptr},
      {"formats/mcs/diab1_01.mcs", "BISLPS-01416-DIAB-01", "cards/diablo-japan.mcd"},
      {"formats/mcs/diab1_69.mcs", "BISLPS-01416-DIAB-69", "cards/diablo-japan.mcd"},
      {"formats/mcs/diab1_88.mcs", "BISLPS-01416-DIAB-88", "cards/diablo-japan.mcd"},
      {"formats/mcs/cc.mcs", "BASLUS-01384DRACULA", "cards/castlevania-chronicles-usa.mcd"},
      {"formats/mcs/thx.mcs", "BESLEM-99999TONYHAX", "cards/castlevania-chronicles-usa.mcd"},
      {"formats/rawsave/BESLES-04095XSMOTO", "BESLES-04095XSMOTO", nullptr},
      {"formats/rawsave/sotn0-BASLUS-00067DRAX00.srm", "BASLUS-00067DRAX00", "formats/gme/sotn-usa-0.gme"},
      {"formats/rawsave/sotn1782-BASLUS-00067DRAX01.srm", "BASLUS-00067DRAX01", "formats/gme/sotn-1782.gme"},
      {"formats/rawsave/gt26537-BASCUS-94194RT.srm", "BASCUS-94194RT", "formats/vmp/gt-26537-rebuilt.vmp"},
      {"formats/rawsave/thps4-BASLUS-01485PNMOG01.srm", "BASLUS-01485PNMOG01",
       "formats/gme/thps4-24197-rawcard.gme"},
      {"formats/rawsave/suikoden2-BASLUS-00958GS2-3.srm", "BASLUS-00958GS2-3",
       "formats/vmp/suikoden2-nosig.vmp"},
  };
  for (const Pair& pair : PAIRS) {
    SCOPED_TRACE(pair.save_file);
    const ReadSave read = MustRead(pair.save_file);
    EXPECT_EQ(read.save.name, pair.name);
    if (pair.card_file != nullptr) {
      EXPECT_EQ(read.save.blocks, BlocksOf(pair.card_file, pair.name));
    }
  }
  // The multi-block saves agree across formats too.
  EXPECT_EQ(MustRead("formats/psv/suikoden2-gs2-7.psv").save.blocks,
            MustRead("formats/rawsave/suikoden2-BASLUS-00958GS2-7.srm").save.blocks);
  EXPECT_EQ(MustRead("formats/mcs/diab1_01.mcs").save.blocks.size(), 10 * base::CARD_BLOCK_SIZE);
}

TEST(SaveFile, ContentDecidesAndTheNameOnlyBreaksTies) {
  const SaveFile save = MustRead("formats/psv/sotn-japan.psv").save;
  struct Case {
    SaveFormat written;
    const char* path;
  };
  constexpr Case CASES[] = {
      {SaveFormat::Psv, "save.mcs"},        {SaveFormat::Mcs, "save.psv"},
      {SaveFormat::NameHeader, "save.srm"}, {SaveFormat::Headerless, "save.mcs"},
      {SaveFormat::NameHeader, ""},
  };
  for (const Case& c : CASES) {
    const auto read = ReadSaveFile(WriteSaveFile(c.written, save), c.path);
    ASSERT_TRUE(read) << c.path;
    EXPECT_EQ(read->format, c.written) << c.path;
  }
}

TEST(SaveFile, NameHeaderIsTheSuitesOwnFile) {
  const SaveFile save{"BASLUS-00067DRAX00", ReadShared("formats/rawsave/sotn0-BASLUS-00067DRAX00.srm")};
  const auto written = WriteSaveFile(SaveFormatForName("/home/me/drax"), save);
  ASSERT_EQ(written.size(), 54 + base::CARD_BLOCK_SIZE);
  std::vector<uint8_t> header(54, 0);
  std::copy(save.name.begin(), save.name.end(), header.begin());
  EXPECT_TRUE(std::equal(header.begin(), header.end(), written.begin()));
  EXPECT_TRUE(std::equal(save.blocks.begin(), save.blocks.end(), written.begin() + 54));
}

TEST(SaveFile, NewMcsAndPsvHeaders) {
  const SaveFile save{"BISLPS-01300TEKKEN-3", MustRead("formats/psv/tekken3-japan-rev1.psv").save.blocks};
  const auto mcs = WriteSaveFile(SaveFormat::Mcs, save);
  // A directory frame of a first block: state, size, no next block, name, checksum.
  std::vector<uint8_t> frame(128, 0);
  frame[0] = 0x51;
  frame[5] = 0x20; // 8192
  frame[8] = frame[9] = 0xFF;
  std::copy(save.name.begin(), save.name.end(), frame.begin() + 0x0A);
  for (size_t i = 0; i < 127; ++i) frame[127] ^= frame[i];
  EXPECT_EQ(std::vector<uint8_t>(mcs.begin(), mcs.begin() + 128), frame);
  // The full 20-byte name fills the PSV field with no NUL, as the PS3 writes it.
  EXPECT_EQ(WriteSaveFile(SaveFormat::Psv, save), ReadShared("formats/psv/tekken3-japan-rev1.psv"));
}

TEST(SaveFile, DamagedFilesAreRefusedSayingWhy) {
  const auto block = MustRead("formats/psv/sotn-japan.psv").save.blocks;
  auto with = [&](std::vector<uint8_t> head, std::vector<uint8_t> blocks) {
    head.insert(head.end(), blocks.begin(), blocks.end());
    return head;
  };
  const SaveFile save{"BISLPM-86023DRAX01", block};
  auto psv = WriteSaveFile(SaveFormat::Psv, save);
  auto psv_type2 = psv;
  psv_type2[0x3C] = 2;
  auto psv_size = psv;
  psv_size[0x41] = 0x40; // 16384
  auto mcs_state = WriteSaveFile(SaveFormat::Mcs, save);
  mcs_state[0] = 0xA1;
  auto mcs_size = WriteSaveFile(SaveFormat::Mcs, save);
  mcs_size[4] = 1;
  auto mcs_name = WriteSaveFile(SaveFormat::Mcs, save);
  std::fill(mcs_name.begin() + 0x0A, mcs_name.begin() + 0x30, 'A');
  std::vector<uint8_t> not_sc = block;
  not_sc[0] = 'X';
  std::vector<uint8_t> no_nul(54, 'A');
  std::vector<uint8_t> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.insert(sixteen.end(), block.begin(), block.end());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* path;
    base::ErrorCode code;
    const char* said;
  };
  const Case CASES[] = {
      {"header alone", std::vector<uint8_t>(54, 0), "a.mxd", base::ErrorCode::Truncated,
       "found 0 bytes after the header"},
      {"name without its NUL", with(no_nul, block), "a.mxd", base::ErrorCode::BadFormat, "NUL"},
      {"PS2 save", psv_type2, "a.psv", base::ErrorCode::Unsupported, "found type 2"},
      {"psv size", psv_size, "a.psv", base::ErrorCode::BadFormat, "16384 bytes at 0x40"},
      {"psv cut short", std::vector<uint8_t>(psv.begin(), psv.end() - 1000), "a.psv",
       base::ErrorCode::Truncated, "7192 bytes after the header"},
      {"deleted frame", mcs_state, "a.mcs", base::ErrorCode::BadFormat, "found state A1"},
      {"mcs size", mcs_size, "a.mcs", base::ErrorCode::BadFormat, "frame's size (8193 bytes)"},
      {"mcs name", mcs_name, "a.mcs", base::ErrorCode::BadFormat,
       "at most 20 bytes in the frame, found 38 bytes"},
      {"no SC", not_sc, "a.srm", base::ErrorCode::BadFormat, "start \"SC\", found \"XC\""},
      {"16 blocks", sixteen, "a.srm", base::ErrorCode::TooLarge, "found 131072 bytes"},
      {"odd size", std::vector<uint8_t>(1000), "a.bin", base::ErrorCode::BadFormat, "found 1000 bytes"},
      {"odd .srm", std::vector<uint8_t>(1000), "a.srm", base::ErrorCode::Truncated, "found 1000 bytes"},
      {"empty", {}, "a.mcs", base::ErrorCode::Truncated, "found 0 bytes"},
      {"huge", std::vector<uint8_t>(1 << 20), "a.psv", base::ErrorCode::TooLarge, "found 1048576 bytes"},
  };
  for (const Case& c : CASES) {
    const auto read = ReadSaveFile(c.bytes, c.path);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.Failure().Code(), c.code) << c.name;
    EXPECT_EQ(read.Failure().Message().rfind(c.path, 0), 0u) << c.name;
    EXPECT_NE(read.Failure().Message().find(c.said), std::string::npos)
        << c.name << ": " << read.Failure().Message();
  }
}

TEST(SaveFile, AWrongPsvSignatureReadsWithANote) {
  auto psv = ReadShared("formats/psv/rayman-usa.psv");
  psv[0x1C] ^= 1;
  const auto read = ReadSaveFile(psv, "a.psv");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->repairs.size(), 1u);
  EXPECT_EQ(WriteSaveFile(SaveFormat::Psv, read->save), ReadShared("formats/psv/rayman-usa.psv"));
}

TEST(SaveFile, Names) {
  struct Format {
    const char* path;
    SaveFormat format;
  };
  constexpr Format FORMATS[] = {
      {"a.mcs", SaveFormat::Mcs},          {"a.MCS", SaveFormat::Mcs},
      {"a.psv", SaveFormat::Psv},          {"A.PSV", SaveFormat::Psv},
      {"a.srm", SaveFormat::Headerless},   {"a.Raw", SaveFormat::Headerless},
      {"a", SaveFormat::NameHeader},       {"a.mxd", SaveFormat::NameHeader},
      {"d.psv/a", SaveFormat::NameHeader}, {"a.mcr", SaveFormat::NameHeader},
      {".psv", SaveFormat::NameHeader},
  };
  for (const Format& f : FORMATS) EXPECT_EQ(SaveFormatForName(f.path), f.format) << f.path;

  struct Name {
    const char* path;
    const char* name;
  };
  constexpr Name NAMES[] = {
      {"BESLES-04095XSMOTO", "BESLES-04095XSMOTO"},
      {"/x/sotn0-BASLUS-00067DRAX00.srm", "BASLUS-00067DRAX00"},
      {"gt26537-BASCUS-94194GT.srm", "BASCUS-94194GT"},
      {"suikoden2-BASLUS-00958GS2-1.srm", "BASLUS-00958GS2-1"},
      {"my.save.of.BISLPM-86023DRAX01.raw", "BISLPM-86023DRAX01"},
      {"short.srm", "short"},
      {"a-very-long-name-without-a-code.srm", "a-very-long-name-wit"},
      {"prefix-BASLUS-00067-and-more-after-it.srm", "BASLUS-00067-and-mor"},
      {"x-BAslus-00067DRAX00-tail.srm", "x-BAslus-00067DRAX00"},
  };
  for (const Name& n : NAMES) EXPECT_EQ(SaveNameFromFileName(n.path), n.name) << n.path;
}

} // namespace
} // namespace cardfile
