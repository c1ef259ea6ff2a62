// Saves and cards in every container, to and from the built-in cartridge:
// downloads written in the format their name asks for, uploads read by
// content, the real files of other tools, and copies between the slots.
// Round trips compare saves, not whole files: other tools lay out block 0
// and the blocks of a card their own way.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cardfile/card_container.h"
#include "cardfile/save_container.h"
#include "cardfile/signature.h"
#include "cardvault/core/card_session.h"
#include "cardvault/core/save_file.h"
#include "cardvault/tests/session_rig.h"

namespace cardvault {
namespace {

using linktest::Way;
using test::ReadBack;
using test::SessionRig;
using test::TempFolder;

// Where the signed files keep their seed and signature.
constexpr size_t PSV_SEED = 0x08;
constexpr size_t PSV_SIGNATURE = 0x1C;
constexpr size_t VMP_SEED = 0x0C;
constexpr size_t VMP_SIGNATURE = 0x20;

std::string Fixture(const std::string& name) { return std::string(SUITE_SHARED_DATA) + "/formats/" + name; }

// The save named `name` on the card in `slot`, or nothing.
std::optional<size_t> FindFile(SessionRig& rig, size_t slot, const std::string& name) {
  const auto files = rig.Files(slot);
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i].name == name) return i;
  return std::nullopt;
}

// Uploads `file` (read from `path`) onto slot `slot` as a user would, and
// returns the plan it met.
UploadPlan Upload(SessionRig& rig, uint8_t slot, std::span<const uint8_t> file, const std::string& path) {
  const Listing listing = rig.List(false, slot);
  UploadPlan plan = PlanUpload(file, listing.records, listing.used_blocks, path);
  if (plan.verdict == UploadVerdict::Ok) {
    auto claim = LinkClaim::Try(rig.rig.link);
    const base::Status status =
        rig.session.UploadFile(slot, *plan.save, ListedAt(listing.records, plan.replaces));
    EXPECT_TRUE(status) << path << ": " << (status ? "" : status.Failure().Message());
  }
  return plan;
}

// Names a download may carry; the last has no extension of a format.
constexpr const char* SAVE_NAMES[] = {"save.mcs", "save.psv", "save.srm", "SAVE.MCS", "save.mxd"};

TEST(SaveFormats, EverySaveDownloadsAndUploadsInEveryFormat) {
  SessionRig rig(Way::BuiltIn, test::CardsInSlots("m1-japanese.mcd"));
  TempFolder folder;
  const Listing listing = rig.List(false);
  ASSERT_EQ(listing.records.size(), 10u);
  for (const char* file_name : SAVE_NAMES) {
    const cardfile::SaveFormat format = cardfile::SaveFormatForName(file_name);
    for (size_t i = 0; i < listing.records.size(); ++i) {
      const std::string what = std::string(file_name) + " save " + std::to_string(i);
      // Headerless files carry their name in the file name.
      const std::string path =
          folder.Path(format == cardfile::SaveFormat::Headerless ? listing.records[i].Name() + ".srm"
                                                                 : std::to_string(i) + file_name);
      const std::string name = listing.records[i].Name();
      ASSERT_TRUE(rig.session.DownloadFile(0, *ListedAt(listing.records, static_cast<uint8_t>(i)), path))
          << what;
      const auto bytes = ReadBack(path);
      const auto data = rig.FileData(0, i);
      if (format == cardfile::SaveFormat::NameHeader) {
        // Today's save file, byte for byte.
        const auto header = test::NameHeaderOf(name);
        ASSERT_EQ(bytes.size(), cardfile::NAME_HEADER_SIZE + data.size()) << what;
        EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin())) << what;
      }
      // Signed so that the consoles that check it take the file.
      if (format == cardfile::SaveFormat::Psv) {
        EXPECT_TRUE(cardfile::SignatureValid(bytes, PSV_SEED, PSV_SIGNATURE)) << what;
      }
      const auto read = cardfile::ReadSaveFile(bytes, path);
      ASSERT_TRUE(read) << what << ": " << read.Failure().Message();
      EXPECT_EQ(read->format, format) << what;
      EXPECT_EQ(read->save.name, name) << what;
      EXPECT_EQ(read->save.blocks, data) << what;

      // Back onto slot 1, over a save of the same name after the first round.
      const UploadPlan plan = Upload(rig, 1, bytes, path);
      ASSERT_EQ(plan.verdict, UploadVerdict::Ok) << what << ": " << plan.reason;
      EXPECT_EQ(plan.format, format) << what;
      const auto j = FindFile(rig, 1, name);
      ASSERT_TRUE(j) << what;
      EXPECT_EQ(rig.FileData(1, *j), data) << what;
      // Slot 1 is emptied again for the next save.
      auto claim = LinkClaim::Try(rig.rig.link);
      ASSERT_TRUE(rig.session.DeleteFileUnchecked(1, static_cast<uint8_t>(*j))) << what;
    }
  }
}

// Real saves of other tools, each with its name and block count as the
// fixtures' README gives them, and the same save elsewhere when there is
// one: a headerless save ("rawsave/...") or a card holding it.
struct SaveFixture {
  const char* file;
  const char* name; // null: the name the file name gives (headerless)
  size_t blocks;
  const char* same_as;
};
constexpr SaveFixture HEADERLESS_FIXTURES[] = {
    {"rawsave/BESLES-04095XSMOTO", nullptr, 2, nullptr},
    {"rawsave/sotn0-BASLUS-00067DRAX00.srm", nullptr, 1, nullptr},
    {"rawsave/gt26535-BASCUS-94194GT.srm", nullptr, 5, nullptr},
    {"rawsave/suikoden2-BASLUS-00958GS2-1.srm", nullptr, 2, nullptr},
};
constexpr SaveFixture HEADED_FIXTURES[] = {
    {"mcs/diab1_01.mcs", "BISLPS-01416-DIAB-01", 10, "../cards/diablo-japan.mcd"},
    {"mcs/diab1_69.mcs", "BISLPS-01416-DIAB-69", 1, "../cards/diablo-japan.mcd"},
    {"mcs/diab1_88.mcs", "BISLPS-01416-DIAB-88", 1, "../cards/diablo-japan.mcd"},
    {"mcs/cc.mcs", "BASLUS-01384DRACULA", 1, "../cards/castlevania-chronicles-usa.mcd"},
    {"mcs/thx.mcs", "BESLEM-99999TONYHAX", 1, "../cards/castlevania-chronicles-usa.mcd"},
    {"psv/sfex2plus.psv", "BASLUS-01105SYSTEM", 1, "raw/sfex2plus-17782.mcr"},
    {"psv/suikoden2-gs2-7.psv", "BASLUS-00958GS2-7", 2, "rawsave/suikoden2-BASLUS-00958GS2-7.srm"},
    {"psv/sotn-japan.psv", "BISLPM-86023DRAX01", 1, "raw/sotn-japan.mcr"},
    {"psv/tekken3-japan-rev1.psv", "BISLPS-01300TEKKEN-3", 1, "raw/tekken3-japan-rev1.mcr"},
    {"psv/rayman-usa.psv", "BISLUS-00005pas49990", 1, nullptr},
};

// Each save uploads onto an empty card with its name and blocks, and its
// blocks are those of the same save elsewhere.
void UploadsLikeItsPair(const SaveFixture& row) {
  const std::string path = Fixture(row.file);
  const bool card_pair = row.same_as && std::string_view(row.same_as).find(".mc") != std::string_view::npos;
  cartsim::ConsoleOptions options = test::CardsInSlots("");
  if (card_pair) options.card_paths[0] = Fixture(row.same_as);
  SessionRig rig(Way::BuiltIn, options);
  const auto bytes = ReadBack(path);
  ASSERT_FALSE(bytes.empty()) << row.file;
  const UploadPlan plan = Upload(rig, 1, bytes, path);
  ASSERT_EQ(plan.verdict, UploadVerdict::Ok) << row.file << ": " << plan.reason;
  const std::string name = row.name ? row.name : cardfile::SaveNameFromFileName(path);
  EXPECT_EQ(plan.save->name, name) << row.file;
  EXPECT_EQ(plan.save->blocks.size(), row.blocks * base::CARD_BLOCK_SIZE) << row.file;
  const auto j = FindFile(rig, 1, name);
  ASSERT_TRUE(j) << row.file;
  EXPECT_EQ(rig.FileData(1, *j), plan.save->blocks) << row.file;
  if (!row.same_as) return;
  if (card_pair) {
    // The same save on a real card, found by name.
    const auto k = FindFile(rig, 0, name);
    ASSERT_TRUE(k) << row.file;
    EXPECT_EQ(rig.FileData(0, *k), plan.save->blocks) << row.file;
  } else {
    EXPECT_EQ(ReadBack(Fixture(row.same_as)), plan.save->blocks) << row.file;
  }
}

TEST(SaveFormats, HeaderlessSavesOfOtherToolsUpload) {
  for (const SaveFixture& row : HEADERLESS_FIXTURES) UploadsLikeItsPair(row);
}

TEST(SaveFormats, HeadedSavesOfOtherToolsUpload) {
  for (const SaveFixture& row : HEADED_FIXTURES) UploadsLikeItsPair(row);
}

// Names a card download may carry; ".dat" is the window's default.
constexpr const char* CARD_NAMES[] = {"card.dat", "card.mcr", "card.gme", "card.vmp", "card.vgs", "CARD.MEM"};

TEST(CardFormats, TheCardDownloadsAndUploadsInEveryContainer) {
  SessionRig rig(Way::BuiltIn, test::CardsInSlots("m1-japanese.mcd"));
  TempFolder folder;
  ASSERT_EQ(rig.List(false).records.size(), 10u);
  const auto card = rig.CardBytes(0);
  for (const char* file_name : CARD_NAMES) {
    const std::string path = folder.Path(file_name);
    {
      auto claim = LinkClaim::Try(rig.rig.link);
      ASSERT_TRUE(rig.session.DownloadCard(0, path)) << file_name;
    }
    const auto bytes = ReadBack(path);
    const cardfile::CardContainer container = cardfile::ContainerForName(file_name);
    if (container == cardfile::CardContainer::Raw) {
      EXPECT_EQ(bytes, card) << file_name;
    }
    if (container == cardfile::CardContainer::Vmp) {
      EXPECT_TRUE(cardfile::SignatureValid(bytes, VMP_SEED, VMP_SIGNATURE)) << file_name;
    }
    const auto read = cardfile::ReadCardFile(bytes, path);
    ASSERT_TRUE(read) << file_name << ": " << read.Failure().Message();
    EXPECT_EQ(read->container, container) << file_name;
    EXPECT_EQ(read->card, card) << file_name;

    const auto uploaded = CardOfFile(bytes, path);
    ASSERT_TRUE(uploaded) << file_name;
    auto claim = LinkClaim::Try(rig.rig.link);
    ASSERT_TRUE(rig.session.UploadCard(1, *uploaded)) << file_name;
    EXPECT_EQ(rig.CardBytes(1), card) << file_name;
    ASSERT_TRUE(rig.session.UploadCard(1, std::vector<uint8_t>(rig.CardBytes(1).size(), 0)));
  }
}

TEST(CardFormats, CardFilesOfOtherToolsUploadAndBadOnesAreRefused) {
  struct Row {
    const char* file;
    bool ok;
  };
  // A zeroed DexDrive header and a ".gme" that is a raw card are read;
  // every raw card is.
  const Row rows[] = {
      {"raw/sotn-japan.mcr", true},          {"raw/empty-formatted.mcr", true},
      {"gme/thps4-24197-rawcard.gme", true}, {"../cards/epsxe000.mcr", true},
      {"gme/tekken3-badmagic.gme", false},
  };
  for (const Row& row : rows) {
    const auto bytes = ReadBack(Fixture(row.file));
    ASSERT_FALSE(bytes.empty()) << row.file;
    const auto card = CardOfFile(bytes, Fixture(row.file));
    EXPECT_EQ(card.Ok(), row.ok) << row.file;
    if (!card) {
      EXPECT_EQ(card.Failure().Code(), base::ErrorCode::BadFormat) << row.file;
      continue;
    }
    SessionRig rig(Way::BuiltIn, test::CardsInSlots(""));
    rig.List(false);
    auto claim = LinkClaim::Try(rig.rig.link);
    ASSERT_TRUE(rig.session.UploadCard(0, *card)) << row.file;
    EXPECT_EQ(rig.CardBytes(0), *card) << row.file;
  }
}

// --- Copies between the slots.

// Lists slot `from` and surveys the other slot, as the window does.
struct Sides {
  Listing from;
  SlotSurvey to;
};
Sides Look(SessionRig& rig, uint8_t from) {
  Sides sides;
  auto claim = LinkClaim::Try(rig.rig.link);
  sides.from = rig.session.List(from, false);
  sides.to = rig.session.Survey(static_cast<uint8_t>(1 - from));
  return sides;
}

base::Status Copy(SessionRig& rig, uint8_t from, size_t number, const Sides& sides, bool* deleted = nullptr) {
  auto claim = LinkClaim::Try(rig.rig.link);
  const CopyPlan plan = PlanCopy(sides.from.records[number], sides.to);
  EXPECT_EQ(plan.verdict, CopyVerdict::Ok);
  return rig.session.CopyFile(from, *ListedAt(sides.from.records, static_cast<uint8_t>(number)),
                              static_cast<uint8_t>(1 - from), plan.replaces, deleted);
}

TEST(CopyToOtherSlot, EverySaveCopiesBothWays) {
  SessionRig rig(Way::BuiltIn, test::CardsInSlots("castlevania-chronicles-usa.mcd", "epsxe000.mcr"));
  for (uint8_t from : {0, 1}) {
    const Sides sides = Look(rig, from);
    // The survey leaves the flags of the slot listed alone.
    EXPECT_TRUE(rig.session.CardListed());
    EXPECT_FALSE(rig.session.NoCard());
    ASSERT_TRUE(sides.to.card);
    for (size_t i = 0; i < sides.from.records.size(); ++i) {
      const Sides now = Look(rig, from);
      const std::string name = now.from.records[i].Name();
      const CopyPlan plan = PlanCopy(now.from.records[i], now.to);
      if (plan.verdict == CopyVerdict::NotEnoughSpace) continue;
      ASSERT_TRUE(Copy(rig, from, i, now)) << name;
      const auto j = FindFile(rig, 1 - from, name);
      ASSERT_TRUE(j) << name;
      EXPECT_EQ(rig.FileData(1 - from, *j), rig.FileData(from, i)) << name;
      EXPECT_EQ(rig.Files(1 - from).size(), now.to.records.size() + (plan.replaces ? 0 : 1)) << name;
    }
  }
  // Now both cards hold the same saves.
  EXPECT_EQ(rig.Files(0).size(), rig.Files(1).size());
}

TEST(CopyToOtherSlot, ASaveOfTheSameNameIsReplaced) {
  SessionRig rig(Way::BuiltIn,
                 test::CardsInSlots("castlevania-chronicles-usa.mcd", "castlevania-chronicles-usa.mcd"));
  // Slot 0's first save gets other data, then goes over slot 1's.
  Sides sides = Look(rig, 0);
  auto changed = rig.FileData(0, 0);
  changed[0x200] ^= 0xFF;
  {
    auto claim = LinkClaim::Try(rig.rig.link);
    ASSERT_TRUE(rig.session.UploadFile(0, SaveFileView{sides.from.records[0].Name(), changed},
                                       ListedAt(sides.from.records, uint8_t{0})));
  }
  sides = Look(rig, 0);
  const size_t i = *FindFile(rig, 0, sides.from.records[0].Name());
  const CopyPlan plan = PlanCopy(sides.from.records[i], sides.to);
  ASSERT_EQ(plan.verdict, CopyVerdict::Ok);
  ASSERT_TRUE(plan.replaces);
  bool deleted = false;
  ASSERT_TRUE(Copy(rig, 0, i, sides, &deleted));
  EXPECT_TRUE(deleted);
  EXPECT_EQ(rig.Files(1).size(), 2u);
  EXPECT_EQ(rig.FileData(1, *FindFile(rig, 1, sides.from.records[i].Name())), changed);
}

TEST(CopyToOtherSlot, NoRoomAndNoCardAreToldBeforeTheLink) {
  {
    SessionRig rig(Way::BuiltIn, test::CardsInSlots("epsxe000.mcr", "memcardpro-9-MemoryCard2-1.mcd"));
    const Sides sides = Look(rig, 0);
    ASSERT_TRUE(sides.to.card);
    EXPECT_EQ(sides.to.used_blocks, 15u);
    EXPECT_EQ(PlanCopy(sides.from.records[0], sides.to).verdict, CopyVerdict::NotEnoughSpace);
  }
  cartsim::ConsoleOptions options = test::CardsInSlots("epsxe000.mcr");
  options.card_inserted[1] = false;
  SessionRig rig(Way::BuiltIn, options);
  const Sides sides = Look(rig, 0);
  EXPECT_FALSE(sides.to.card);
  EXPECT_TRUE(sides.to.status);
  EXPECT_FALSE(rig.session.NoCard()); // slot 0's flag, untouched by the survey
  EXPECT_EQ(PlanCopy(sides.from.records[0], sides.to).verdict, CopyVerdict::NoCard);
}

TEST(CopyToOtherSlot, ATargetThatChangedSinceItsSurveyIsLeftAlone) {
  SessionRig rig(Way::BuiltIn, test::CardsInSlots("castlevania-chronicles-usa.mcd", "epsxe000.mcr"));
  const Sides sides = Look(rig, 0);
  const std::string name = sides.from.records[0].Name();
  ASSERT_FALSE(PlanCopy(sides.from.records[0], sides.to).replaces);
  // Another program puts a save of that name on the target after the survey.
  {
    auto claim = LinkClaim::Try(rig.rig.link);
    ASSERT_TRUE(rig.session.UploadFile(1, SaveFileView{name, rig.FileData(1, 6)}, std::nullopt));
  }
  auto before = rig.CardBytes(1);
  base::Status status = Copy(rig, 0, 0, sides);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.Failure().Code(), base::ErrorCode::Changed);
  EXPECT_NE(status.Failure().Message().find("a save named " + name + " is on it now"), std::string::npos);
  EXPECT_EQ(rig.CardBytes(1), before);

  const Sides now = Look(rig, 0);
  const CopyPlan plan = PlanCopy(now.from.records[0], now.to);
  ASSERT_EQ(plan.replaces, std::optional<uint8_t>(7));
  {
    auto claim = LinkClaim::Try(rig.rig.link);
    // A save before it goes away: the number planned for it (7) is now 6.
    ASSERT_TRUE(rig.session.DeleteFileUnchecked(1, 0));
    bool deleted = false;
    ASSERT_TRUE(rig.session.CopyFile(0, *ListedAt(now.from.records, uint8_t{0}), 1, plan.replaces, &deleted));
    EXPECT_TRUE(deleted);
  }
  EXPECT_EQ(rig.Files(1).size(), 7u);
  EXPECT_EQ(rig.FileData(1, *FindFile(rig, 1, name)), rig.FileData(0, 0));
  // Gone since the plan: nothing is copied.
  {
    auto claim = LinkClaim::Try(rig.rig.link);
    ASSERT_TRUE(rig.session.DeleteFileUnchecked(1, static_cast<uint8_t>(*FindFile(rig, 1, name))));
    before = rig.CardBytes(1);
    status = rig.session.CopyFile(0, *ListedAt(now.from.records, uint8_t{0}), 1, uint8_t{6});
  }
  ASSERT_FALSE(status);
  EXPECT_EQ(status.Failure().Code(), base::ErrorCode::Changed);
  EXPECT_EQ(rig.CardBytes(1), before);
}

TEST(CopyToOtherSlot, AFailureLeavesTheTargetAsTheCartridgeAllows) {
  struct Row {
    const char* what;
    void (*fault)(cartsim::Faults&);
    bool replace;
    bool target_kept; // the target card is byte for byte what it was
  };
  const Row rows[] = {
      {"read refused", [](cartsim::Faults& f) { f.read_file_count = 16; }, true, true},
      {"no answer", [](cartsim::Faults& f) { f.no_answer = true; }, true, true},
      {"write refused", [](cartsim::Faults& f) { f.bad_checksum = true; }, false, true},
      // The old save is deleted before the new one is written.
      {"write refused after the delete", [](cartsim::Faults& f) { f.bad_checksum = true; }, true, false},
  };
  for (const Row& row : rows) {
    SessionRig rig(Way::BuiltIn,
                   test::CardsInSlots("castlevania-chronicles-usa.mcd",
                                      row.replace ? "castlevania-chronicles-usa.mcd" : "epsxe000.mcr"),
                   300);
    const Sides sides = Look(rig, 0);
    const auto before = rig.CardBytes(1);
    const auto files_before = rig.Files(1);
    rig.WithFaults(row.fault);
    bool deleted = false;
    const base::Status status = Copy(rig, 0, 0, sides, &deleted);
    ASSERT_FALSE(status) << row.what;
    EXPECT_EQ(ReportOf(status, true).message, StatusMessage::CommunicationError) << row.what;
    EXPECT_FALSE(rig.session.LinkReady()) << row.what;
    EXPECT_EQ(deleted, !row.target_kept) << row.what;
    if (row.target_kept) {
      EXPECT_EQ(rig.CardBytes(1), before) << row.what;
    } else {
      // Only the save being replaced is gone.
      EXPECT_EQ(rig.Files(1).size(), files_before.size() - 1) << row.what;
      EXPECT_FALSE(FindFile(rig, 1, sides.from.records[0].Name())) << row.what;
    }
  }
}

} // namespace
} // namespace cardvault
