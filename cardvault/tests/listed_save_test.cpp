// Deletes, overwrites, downloads, icon exports and copies on a card that
// another program changed after it was listed: each goes on only while the
// listed file number still names the chosen save. Otherwise the card (and
// the other slot's, and the folder a download writes to) stays as the other
// program left it, and the failure says what changed.

#include "cardvault/core/listed_save.h"

#include <gtest/gtest.h>

#include <functional>

#include "cardvault/core/card_session.h"
#include "cardvault/core/icon.h"
#include "cardvault/core/save_file.h"
#include "cardvault/tests/session_rig.h"

namespace cardvault {
namespace {

using linktest::Way;
using test::SessionRig;

constexpr const char* OTHER = "BASLUS-99999OTHER";

// `blocks` blocks of save data ("SC", then `fill`).
std::vector<uint8_t> SaveData(size_t blocks, uint8_t fill) {
  std::vector<uint8_t> data(blocks * base::CARD_BLOCK_SIZE, fill);
  data[0] = 'S';
  data[1] = 'C';
  return data;
}

// What another program does to slot 0 between the listing and the delete.
using Change = std::function<void(cartsim::CardService&, const std::vector<DirectoryRecord>&)>;

void Apply(SessionRig& rig, const Change& change, const std::vector<DirectoryRecord>& listed) {
  rig.WithConsole([&](cartsim::Console& console) {
    change(*static_cast<cartsim::CardService*>(console.Find(1)), listed);
  });
}

void Write(cartsim::MemoryCard& card, const std::string& name, size_t blocks, uint8_t fill) {
  const std::vector<uint8_t> bytes(name.begin(), name.end());
  ASSERT_EQ(card.WriteFile(bytes, SaveData(blocks, fill)), cartsim::CardError::None) << name;
}

// Deletes the save named like listed record `i` (its number may have moved).
void Remove(cartsim::MemoryCard& card, const std::vector<DirectoryRecord>& listed, size_t i) {
  const auto files = card.Files();
  for (size_t j = 0; j < files.size(); ++j)
    if (files[j].name == listed[i].Name()) {
      ASSERT_EQ(card.DeleteFile(j), cartsim::CardError::None);
      return;
    }
  FAIL() << "no save named " << listed[i].Name();
}

// Which operation meets the changed card, and the end of its message when
// it stops.
enum class Operation { Delete, Overwrite, Download, Icon, Copy };
struct OperationCase {
  Operation operation;
  const char* name;
  const char* outcome;
};
constexpr OperationCase OPERATIONS[] = {
    {Operation::Delete, "delete", "; nothing was deleted"},
    {Operation::Overwrite, "overwrite", "; nothing was deleted or written"},
    {Operation::Download, "download", "; nothing was downloaded"},
    {Operation::Icon, "icon", "; no icon was written"},
    {Operation::Copy, "copy to slot 1", "; nothing was copied"},
};

// The chosen save of slot 0 deleted, replaced by a one-block save of its
// name, downloaded or its icon exported to `path`, or copied to slot 1.
base::Status Perform(SessionRig& rig, Operation operation, const ListedSave& chosen,
                     const std::vector<DirectoryRecord>& listed, bool* deleted,
                     const std::string& path = {}) {
  auto claim = LinkClaim::Try(rig.rig.link);
  if (operation == Operation::Delete) return rig.session.DeleteFile(0, chosen);
  if (operation == Operation::Download) return rig.session.DownloadFile(0, chosen, path);
  if (operation == Operation::Icon) return rig.session.ExportIcon(0, chosen, path);
  if (operation == Operation::Copy) return rig.session.CopyFile(0, chosen, 1, std::nullopt, deleted);
  // The save file a user picks: it names the chosen save.
  const auto header = test::NameHeaderOf(chosen.record.Name());
  std::vector<uint8_t> file(header.begin(), header.end());
  const auto data = SaveData(1, 0x6B);
  file.insert(file.end(), data.begin(), data.end());
  const UploadPlan plan = PlanUpload(file, listed, 0);
  EXPECT_EQ(plan.replaces, std::optional<uint8_t>(chosen.number));
  return rig.session.UploadFile(0, *plan.save, ListedAt(listed, plan.replaces), deleted);
}

TEST(StaleListing, NothingIsDeletedWhenTheListedNumberNamesAnotherSave) {
  struct Row {
    const char* what;
    size_t chosen; // listed file number chosen (epsxe000: seven one-block saves, blocks 0-6)
    Change change;
    std::function<std::string(const std::vector<DirectoryRecord>&)> said; // part of the message
  };
  const auto name = [](const std::vector<DirectoryRecord>& listed, size_t i) { return listed[i].Name(); };
  const Row rows[] = {
      {"another save in its place", 2,
       [](auto& service, const auto& listed) {
         Remove(*service.Card(0), listed, 2);
         Write(*service.Card(0), OTHER, 1, 0x11); // into block 2, the lowest free one
       },
       [&](const auto& listed) {
         return "the save named " + name(listed, 2) + " is gone, and number 2 is " + OTHER + " now";
       }},
      {"a save before it deleted", 2,
       [](auto& service, const auto& listed) { Remove(*service.Card(0), listed, 1); },
       [&](const auto& listed) {
         return "the save named " + name(listed, 2) + " is number 1 now, and number 2 is " + name(listed, 3) +
                " now";
       }},
      {"the last save deleted", 6,
       [](auto& service, const auto& listed) { Remove(*service.Card(0), listed, 6); },
       [&](const auto& listed) { return "the save named " + name(listed, 6) + " is gone; "; }},
      {"written again, larger, at its number", 2,
       [](auto& service, const auto& listed) {
         Remove(*service.Card(0), listed, 2);
         Write(*service.Card(0), listed[2].Name(), 2, 0x22); // blocks 2 and 7
       },
       [&](const auto& listed) {
         return "the save named " + name(listed, 2) +
                " is another one now (2 blocks from block 2, listed with 1 block from block 2)";
       }},
      {"card swapped", 2,
       [](auto& service, const auto&) {
         service.InsertCard(
             0, *cartsim::MemoryCard::FromImage(test::ReadBack(test::RealCard("diablo-japan.mcd"))));
       },
       [&](const auto& listed) {
         return "the save named " + name(listed, 2) + " is gone, and number 2 is ";
       }},
      {"card taken out", 2, [](auto& service, const auto&) { service.RemoveCard(0); },
       [](const auto&) { return std::string("it cannot be listed now"); }},
  };
  for (const OperationCase& op : OPERATIONS) {
    for (const Row& row : rows) {
      const std::string what = std::string(op.name) + ", " + row.what;
      SessionRig rig(Way::BuiltIn, test::CardsInSlots("epsxe000.mcr"));
      test::TempFolder folder;
      const Listing listing = rig.List(false);
      ASSERT_EQ(listing.records.size(), 7u) << what;
      const auto chosen = ListedAt(listing.records, static_cast<uint8_t>(row.chosen));
      ASSERT_TRUE(chosen) << what;
      Apply(rig, row.change, listing.records);
      const auto card = rig.CardBytes(0);
      const auto other_card = rig.CardBytes(1);
      bool deleted = true;
      const std::string path = folder.Path("out.mcs");
      const base::Status status = Perform(rig, op.operation, *chosen, listing.records, &deleted, path);
      ASSERT_FALSE(status) << what;
      EXPECT_EQ(status.Failure().Code(), base::ErrorCode::Changed) << what;
      const std::string& message = status.Failure().Message();
      EXPECT_EQ(message.rfind("the card changed since it was listed: ", 0), 0u) << what << ": " << message;
      EXPECT_NE(message.find(row.said(listing.records)), std::string::npos) << what << ": " << message;
      const std::string outcome = op.outcome;
      EXPECT_EQ(message.substr(message.size() - std::min(message.size(), outcome.size())), outcome) << what;
      // Every save the other program left, the one now at the chosen number
      // included, is there byte for byte; nothing reached the other slot or
      // the folder.
      EXPECT_EQ(rig.CardBytes(0), card) << what;
      EXPECT_EQ(rig.CardBytes(1), other_card) << what;
      EXPECT_TRUE(std::filesystem::is_empty(folder.Path(""))) << what;
      if (op.operation == Operation::Overwrite || op.operation == Operation::Copy) {
        EXPECT_FALSE(deleted) << what;
      }
      // The window shows the message in a box and lists the card again; the
      // link is as good as before.
      const Report report = ReportOf(status, true);
      EXPECT_EQ(report.box, message) << what;
      EXPECT_EQ(report.message, StatusMessage::Keep) << what;
      EXPECT_TRUE(report.refresh) << what;
      EXPECT_TRUE(rig.session.LinkReady()) << what;
    }
  }
}

TEST(StaleListing, ChangesThatLeaveTheChosenSaveWhereItWasDoNotStopTheDelete) {
  struct Row {
    const char* what;
    Change change;
  };
  const Row rows[] = {
      {"nothing changed", [](auto&, const auto&) {}},
      {"a save added behind it", [](auto& service, const auto&) { Write(*service.Card(0), OTHER, 1, 0x33); }},
      // An emulator saving the same game again in place: the save the user
      // chose, newer.
      {"its data written again in place",
       [](auto& service, const auto& listed) {
         service.Card(0)->MutableBytes()[(listed[2].FirstBlock() + 1) * base::CARD_BLOCK_SIZE + 0x200] ^=
             0xFF;
       }},
  };
  for (const OperationCase& op : OPERATIONS) {
    for (const Row& row : rows) {
      const std::string what = std::string(op.name) + ", " + row.what;
      SessionRig rig(Way::BuiltIn, test::CardsInSlots("epsxe000.mcr"));
      test::TempFolder folder;
      const Listing listing = rig.List(false);
      ASSERT_EQ(listing.records.size(), 7u) << what;
      Apply(rig, row.change, listing.records);
      const size_t files_before = rig.Files(0).size();
      bool deleted = false;
      const std::string path = folder.Path("out.mcs");
      const base::Status status =
          Perform(rig, op.operation, *ListedAt(listing.records, uint8_t{2}), listing.records, &deleted, path);
      ASSERT_TRUE(status) << what << ": " << status.Failure().Message();
      const auto files = rig.Files(0);
      const std::string chosen = listing.records[2].Name();
      size_t named = 0;
      for (const auto& file : files) named += file.name == chosen ? 1 : 0;
      switch (op.operation) {
      case Operation::Delete:
        EXPECT_EQ(files.size(), files_before - 1) << what;
        EXPECT_EQ(named, 0u) << what;
        break;
      case Operation::Overwrite:
        EXPECT_TRUE(deleted) << what;
        EXPECT_EQ(files.size(), files_before) << what;
        EXPECT_EQ(named, 1u) << what;
        break;
      case Operation::Download: {
        // The chosen save's blocks as the card holds them now.
        const auto read = cardfile::ReadSaveFile(test::ReadBack(path), path);
        ASSERT_TRUE(read) << what;
        EXPECT_EQ(read->save.name, chosen) << what;
        EXPECT_EQ(read->save.blocks, rig.FileData(0, 2)) << what;
        break;
      }
      case Operation::Icon:
        EXPECT_EQ(test::ReadBack(path).size(),
                  ICON_BMP_HEADER_SIZE + ICON_FRAME_SIZE * IconFrameCount(listing.records[2].IconFlag()))
            << what;
        break;
      case Operation::Copy:
        ASSERT_EQ(rig.Files(1).size(), 1u) << what;
        EXPECT_EQ(rig.Files(1)[0].name, chosen) << what;
        EXPECT_EQ(rig.FileData(1, 0), rig.FileData(0, 2)) << what;
        break;
      }
    }
  }
}

// The way it happens: an emulator replaces the card file the slot holds
// while the listing is on screen; the cartridge reads it again at the next
// command, and neither the delete nor the card file's own write-back goes
// out.
TEST(StaleListing, AnEmulatorSavingIntoTheCardFileIsNoticed) {
  test::TempFolder folder;
  const std::string path = folder.Path("emulator.mcr");
  const auto original = test::ReadBack(test::RealCard("epsxe000.mcr"));
  ASSERT_TRUE(base::WriteFileAtomically(path, original));
  cartsim::ConsoleOptions options;
  options.pocketstation_slot.reset();
  options.card_paths[0] = path;
  SessionRig rig(Way::BuiltIn, options);
  const Listing listing = rig.List(false);
  ASSERT_EQ(listing.records.size(), 7u);

  auto card = cartsim::MemoryCard::FromImage(original);
  ASSERT_TRUE(card);
  Remove(*card, listing.records, 2);
  Write(*card, OTHER, 1, 0x44);
  const std::vector<uint8_t> saved(card->Bytes().begin(), card->Bytes().end());
  ASSERT_TRUE(base::WriteFileAtomically(path, saved));

  for (const Operation operation : {Operation::Delete, Operation::Overwrite}) {
    const base::Status status =
        Perform(rig, operation, *ListedAt(listing.records, uint8_t{2}), listing.records, nullptr);
    ASSERT_FALSE(status);
    EXPECT_NE(status.Failure().Message().find("number 2 is " + std::string(OTHER) + " now"),
              std::string::npos)
        << status.Failure().Message();
    EXPECT_EQ(test::ReadBack(path), saved);
  }
}

TEST(StaleListing, ListedAtKeepsToTheListing) {
  std::vector<DirectoryRecord> records(2);
  records[1].bytes[0] = 'B';
  EXPECT_FALSE(ListedAt(records, std::nullopt));
  EXPECT_FALSE(ListedAt(records, uint8_t{2}));
  const auto second = ListedAt(records, uint8_t{1});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->number, 1);
  EXPECT_EQ(second->record.Name(), "B");
}

} // namespace
} // namespace cardvault
