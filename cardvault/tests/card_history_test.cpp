// A card's history on real cards in the built-in cartridge: every change
// recorded before it is made, undone and redone byte for byte, bounded,
// kept across a restart, damaged entries skipped, a failed change undone,
// and a card changed since left alone.

#include "cardvault/core/card_history.h"

#include <cstdlib>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "cardvault/core/card_session.h"
#include "cardvault/tests/session_rig.h"
#include "link/commands.h"
#include "link/port_settings.h"

namespace cardvault {
namespace {

using linktest::Way;
using test::SessionRig;
using test::TempFolder;

// A session on `card0` (and `card1`) keeping its history in a fresh folder.
struct HistoryRig {
  // Members are set up before this body runs, so the store already has its path when the session
  // is handed its address. The listing is taken without icons and once only: after a change,
  // `listing` still shows the card as it was at the start.
  explicit HistoryRig(const std::string& card0, const std::string& card1 = {})
      : rig(Way::BuiltIn, test::CardsInSlots(card0, card1)), history(folder.Path("history")) {
    rig.session.KeepHistory(&history);
    listing = rig.List(false);
  }
  // The claim is a local, so it is held until `run` has returned and is released before the next
  // call. Whatever `run` returns, a Status in these tests, is passed through.
  template <typename F> auto Claimed(F run) {
    auto claim = LinkClaim::Try(rig.rig.link);
    return run(rig.session);
  }
  // A load that fails gives an empty log at position 0, so tests that go on to read entries assert
  // the number of entries first.
  HistoryLog Log(uint8_t slot = 0) {
    auto log = rig.session.LoadHistory(slot);
    return log ? *log : HistoryLog{};
  }

  // Declared first because members are built in this order and `history` asks `folder` for its
  // path. It is also destroyed last, after the store and the session that use it.
  TempFolder folder;
  SessionRig rig;
  CardHistory history;
  Listing listing;
};

// One kind of change and what its history entry must hold. `saves` lists the names expected in the
// entry; the rows for a checked delete and a rename leave it empty, because their names come from
// the rig's listing, known only once the card is loaded.
struct ChangeRow {
  const char* name;
  const char* card0;
  const char* card1;
  uint8_t slot; // the card changed
  const char* operation;
  std::function<base::Status(HistoryRig&)> change;
  std::vector<std::string> saves;
};

TEST(CardHistory, EveryChangeIsRecordedUndoneAndRedone) {
  // Takes the first save of a card, name and data, from a rig of its own. The result is a copy, so
  // it stays good after that rig is gone.
  const auto source = [](const char* card) {
    SessionRig other(Way::BuiltIn, test::CardsInSlots(card));
    return cardfile::SaveFile{other.Files(0)[0].name, other.FileData(0, 0)};
  };
  const cardfile::SaveFile castlevania = source("castlevania-chronicles-usa.mcd");
  std::vector<uint8_t> other_card;
  {
    // The inner scope ends this rig once the bytes are copied; only `other_card` is kept for the
    // "upload card" row.
    SessionRig other(Way::BuiltIn, test::CardsInSlots("diablo-japan.mcd"));
    other_card = other.CardBytes(0);
  }
  // The two upload rows capture `castlevania` and `other_card` by reference, which holds because
  // both outlive the table. The other rows take all they need from the rig passed in.
  const ChangeRow rows[] = {
      {"delete",
       "epsxe000.mcr",
       nullptr,
       0,
       "delete file",
       [](HistoryRig& h) {
         // The position and the record must come from the same listing entry: here position 1 goes
         // with records[1].
         return h.Claimed([&](CardSession& s) {
           return s.DeleteFile(0, ListedSave{1, h.listing.records[1]});
         });
       },
       {}},
      {"delete unchecked",
       "suikoden2-vmp.mcr",
       nullptr,
       0,
       "delete file",
       [](HistoryRig& h) {
         // This delete is given a position and no record; the name handed in is what the entry is
         // expected to list, hence {"NAME"}.
         return h.Claimed([&](CardSession& s) { return s.DeleteFileUnchecked(0, 0, "NAME"); });
       },
       {"NAME"}},
      {"upload file",
       "epsxe000.mcr",
       nullptr,
       0,
       "upload file",
       [&](HistoryRig& h) {
         return h.Claimed([&](CardSession& s) { return s.UploadFile(0, castlevania, std::nullopt); });
       },
       {castlevania.name}},
      {"upload card",
       "epsxe000.mcr",
       nullptr,
       0,
       "upload card",
       [&](HistoryRig& h) { return h.Claimed([&](CardSession& s) { return s.UploadCard(0, other_card); }); },
       {}},
      {"copy onto the other slot",
       "castlevania-chronicles-usa.mcd",
       "epsxe000.mcr",
       1,
       "copy to other slot",
       [](HistoryRig& h) {
         // Copies from slot 0 to slot 1, so the row's slot is 1: the history belongs to the card
         // that is written, and the source card's log must stay empty.
         return h.Claimed([&](CardSession& s) {
           return s.CopyFile(0, ListedSave{0, h.listing.records[0]}, 1, std::nullopt);
         });
       },
       {castlevania.name}},
      {"undelete",
       "gran-turismo-26537-dexdrive.mcr",
       nullptr,
       0,
       "undelete",
       [](HistoryRig& h) {
         // The return type is spelled out because the two returns differ, a failure and a status.
         // `at(0)` throws when the card has no deleted save, which fails the test instead of
         // reading past the end.
         return h.Claimed([&](CardSession& s) -> base::Status {
           auto deleted = s.ListDeleted(0);
           if (!deleted) return deleted.Failure();
           return s.RestoreSave(0, deleted->saves.at(0));
         });
       },
       {"GT_COMPRESS01"}},
      {"rename",
       "epsxe000.mcr",
       nullptr,
       0,
       "rename",
       [](HistoryRig& h) {
         return h.Claimed(
             [&](CardSession& s) { return s.RenameSave(0, ListedSave{0, h.listing.records[0]}, "BASLUS-00000NEW"); });
       },
       {}},
      {"format",
       "epsxe000.mcr",
       nullptr,
       0,
       "format card",
       [](HistoryRig& h) { return h.Claimed([&](CardSession& s) { return s.FormatCard(0); }); },
       {}},
  };
  for (const ChangeRow& row : rows) {
    // Each row gets a fresh rig and folder, so its log starts empty and one change must give
    // exactly one entry. A null `card1` is turned into "" because a std::string cannot be built
    // from a null pointer.
    HistoryRig h(row.card0, row.card1 ? row.card1 : "");
    const std::vector<uint8_t> before = h.rig.CardBytes(row.slot);
    const base::Status changed = row.change(h);
    ASSERT_TRUE(changed) << row.name << ": " << changed.Failure().Message();
    const std::vector<uint8_t> after = h.rig.CardBytes(row.slot);
    // Without this, a change that did nothing would let the undo and redo comparisons below pass
    // without proving anything.
    ASSERT_NE(after, before) << row.name;
    HistoryLog log = h.Log(row.slot);
    ASSERT_EQ(log.entries.size(), 1u) << row.name;
    EXPECT_EQ(log.position, 1u) << row.name;
    const HistoryEntry& entry = log.entries[0];
    EXPECT_EQ(entry.operation, row.operation) << row.name;
    EXPECT_EQ(entry.state, HistoryState::Done) << row.name;
    EXPECT_EQ(entry.before_hash, CardHash(before)) << row.name;
    EXPECT_EQ(entry.after_hash, CardHash(after)) << row.name;
    // Both delete rows record "delete file"; the empty `saves` tells the checked one apart, whose
    // name is that of records[1] in the listing taken before the change.
    if (row.saves.empty() && entry.operation == "delete file") {
      EXPECT_EQ(entry.saves, std::vector<std::string>{h.listing.records[1].Name()}) << row.name;
    } else if (entry.operation == "rename") {
      // A rename lists two names, the old one first and then the new one.
      EXPECT_EQ(entry.saves, (std::vector<std::string>{h.listing.records[0].Name(), "BASLUS-00000NEW"})) << row.name;
    } else {
      // For "upload card" and "format" the expected list is empty: a change to the whole card
      // names no save.
      EXPECT_EQ(entry.saves, row.saves) << row.name;
    }
    // The other slot's card has a history of its own, untouched.
    EXPECT_TRUE(h.Log(static_cast<uint8_t>(1 - row.slot)).entries.empty()) << row.name;

    // `false` means not forced: the undo goes ahead only if the card is still as the change left
    // it. The entry stays in the log and the position drops from 1 to 0, which is what makes the
    // redo below possible.
    const base::Status undone = h.Claimed([&](CardSession& s) { return s.Undo(row.slot, false); });
    ASSERT_TRUE(undone) << row.name << ": " << undone.Failure().Message();
    EXPECT_EQ(h.rig.CardBytes(row.slot), before) << row.name;
    EXPECT_EQ(h.Log(row.slot).position, 0u) << row.name;
    // At position 0 no entry is left to undo, so a second undo must fail with NotFound.
    const base::Status nothing = h.Claimed([&](CardSession& s) { return s.Undo(row.slot, false); });
    ASSERT_FALSE(nothing) << row.name;
    EXPECT_EQ(nothing.Failure().Code(), base::ErrorCode::NotFound) << row.name;

    const base::Status redone = h.Claimed([&](CardSession& s) { return s.Redo(row.slot, false); });
    ASSERT_TRUE(redone) << row.name << ": " << redone.Failure().Message();
    EXPECT_EQ(h.rig.CardBytes(row.slot), after) << row.name;
    EXPECT_EQ(h.Log(row.slot).position, 1u) << row.name;
  }
}

TEST(CardHistory, NoHistoryKeptRecordsNothing) {
  HistoryRig h("epsxe000.mcr");
  // A null store turns recording off. It is set again before the log is read, so the empty log
  // comes from the real store, and the folder check shows that neither the delete nor the load
  // created the folder.
  h.rig.session.KeepHistory(nullptr);
  ASSERT_TRUE(h.Claimed([&](CardSession& s) { return s.DeleteFileUnchecked(0, 0); }));
  h.rig.session.KeepHistory(&h.history);
  EXPECT_TRUE(h.Log().entries.empty());
  EXPECT_FALSE(std::filesystem::exists(h.folder.Path("history")));
}

TEST(CardHistory, NewChangeAfterUndoDropsTheRedo) {
  // Two deletes give entries 1 and 2 at position 2, and the undo moves the position to 1 while
  // keeping both. The next delete drops entry 2 and is added as entry 3, so the log holds 1 and 3
  // at position 2. The number 2 is not used again, and no redo is left.
  HistoryRig h("epsxe000.mcr");
  ASSERT_TRUE(h.Claimed([&](CardSession& s) { return s.DeleteFileUnchecked(0, 0); }));
  ASSERT_TRUE(h.Claimed([&](CardSession& s) { return s.DeleteFileUnchecked(0, 0); }));
  ASSERT_TRUE(h.Claimed([&](CardSession& s) { return s.Undo(0, false); }));
  ASSERT_EQ(h.Log().entries.size(), 2u);
  ASSERT_EQ(h.Log().position, 1u);
  ASSERT_TRUE(h.Claimed([&](CardSession& s) { return s.DeleteFileUnchecked(0, 2); }));
  const HistoryLog log = h.Log();
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.position, 2u);
  EXPECT_EQ(log.entries[1].id, 3u);
  const base::Status redo = h.Claimed([&](CardSession& s) { return s.Redo(0, false); });
  ASSERT_FALSE(redo);
  EXPECT_EQ(redo.Failure().Code(), base::ErrorCode::NotFound);
}

TEST(CardHistory, KeepsTheLastChangesOnly) {
  // Uses the store directly, without a card or session; the key is just "card".
  TempFolder folder;
  CardHistory history(folder.Path("history"));
  std::vector<uint8_t> image(base::CARD_SIZE);
  for (uint8_t i = 1; i <= 5; ++i) {
    // The first byte marks each image with its entry's number, so the check on the oldest image
    // can tell whose it is.
    image[0] = i;
    // The last argument is the number of entries to keep. Five records with a limit of 3 leave
    // entries 3, 4 and 5.
    ASSERT_TRUE(history.Record("card", image, "delete file", {"S" + std::to_string(i)}, i, 3));
  }
  const auto log = history.Load("card");
  ASSERT_TRUE(log);
  ASSERT_EQ(log->entries.size(), 3u);
  EXPECT_EQ(log->entries[0].id, 3u);
  EXPECT_EQ(log->entries[0].saves, std::vector<std::string>{"S3"});
  const auto oldest = history.BeforeImage("card", log->entries[0]);
  ASSERT_TRUE(oldest);
  EXPECT_EQ((*oldest)[0], 3);
  // The images of the entries dropped are gone with them.
  size_t images = 0;
  // The search is recursive because the images lie in a folder for each card, below the history
  // folder.
  for (const auto& file : std::filesystem::recursive_directory_iterator(folder.Path("history")))
    images += file.path().extension() == ".before";
  EXPECT_EQ(images, 3u);
  // Each card keeps the number the port settings give, 100 unless set.
  EXPECT_EQ(comms::PortSettings{}.history_size, 100u);
  // A history of zero entries is refused when the settings are read.
  EXPECT_FALSE(comms::ReadPortSettingsText("history=0\n"));
  const auto set = comms::ReadPortSettingsText("history=7\n");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->history_size, 7u);
  EXPECT_EQ(comms::ReadPortSettingsText(comms::FormatPortSettings(*set))->history_size, 7u);
}

TEST(CardHistory, SurvivesARestart) {
  HistoryRig h("m1-japanese.mcd");
  const std::vector<uint8_t> before = h.rig.CardBytes(0);
  ASSERT_TRUE(h.Claimed([&](CardSession& s) {
    return s.DeleteFile(0, ListedSave{3, h.listing.records[3]});
  }));
  // A new program: a fresh store and session over the same folder.
  CardHistory again(h.history.Folder());
  // `Claimed` would run on the rig's own session, so this test makes its claim by hand and holds
  // it to the end. The new session has listed nothing: the undo has to work from the folder alone.
  CardSession session(h.rig.rig.link);
  session.KeepHistory(&again);
  auto claim = LinkClaim::Try(h.rig.rig.link);
  const auto log = session.LoadHistory(0);
  ASSERT_TRUE(log);
  ASSERT_EQ(log->entries.size(), 1u);
  EXPECT_EQ(log->entries[0].saves, std::vector<std::string>{h.listing.records[3].Name()});
  ASSERT_TRUE(session.Undo(0, false));
  EXPECT_EQ(h.rig.CardBytes(0), before);
}

TEST(CardHistory, DamagedEntriesAreSkippedWithAMessage) {
  HistoryRig h("epsxe000.mcr");
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(h.Claimed([&](CardSession& s) { return s.DeleteFileUnchecked(0, 0); }));
  const HistoryLog log = h.Log();
  ASSERT_EQ(log.entries.size(), 3u);
  // Only one card has been changed, so the first folder found is that card's.
  const std::string card_folder =
      std::filesystem::path(*std::filesystem::directory_iterator(h.history.Folder())).string();
  // Entry 1's image cut short, a line of nonsense, entry 3's image altered.
  std::filesystem::resize_file(card_folder + "/1.before", 1000);
  std::ofstream(card_folder + "/log", std::ios::app) << "entry zz nonsense\n";
  {
    // Opening for both reading and writing keeps the file's contents, so one byte changes and the
    // length stays whole. That damage gets past the load and shows only when the image is used.
    std::fstream image(card_folder + "/3.before", std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(5000);
    image.put('\x5A');
  }
  const HistoryLog damaged = h.Log();
  // Entry 1 is dropped for its short image, while entry 3 still loads. The position counts the
  // entries left, so it falls from 3 to 2 and still stands just after entry 3.
  ASSERT_EQ(damaged.entries.size(), 2u);
  EXPECT_EQ(damaged.entries[0].id, 2u);
  EXPECT_EQ(damaged.position, 2u);
  ASSERT_EQ(damaged.problems.size(), 2u);
  EXPECT_NE(damaged.problems[0].find("entry 1 has no whole card image"), std::string::npos)
      << damaged.problems[0];
  EXPECT_NE(damaged.problems[1].find("line 7: an entry that does not read; skipped"), std::string::npos)
      << damaged.problems[1];
  // Undoing entry 3 finds its image altered: refused, the card untouched.
  const std::vector<uint8_t> now = h.rig.CardBytes(0);
  const base::Status undo = h.Claimed([&](CardSession& s) { return s.Undo(0, false); });
  ASSERT_FALSE(undo);
  EXPECT_EQ(undo.Failure().Code(), base::ErrorCode::BadFormat);
  EXPECT_NE(undo.Failure().Message().find("history entry 3 is damaged"), std::string::npos)
      << undo.Failure().Message();
  EXPECT_EQ(h.rig.CardBytes(0), now);
  // A log that is not one at all is said so, and nothing of it is used.
  std::ofstream(card_folder + "/log", std::ios::trunc) << "\x01\x02garbage";
  const HistoryLog garbage = h.Log();
  EXPECT_TRUE(garbage.entries.empty());
  // One message covers the whole file, not one for each line.
  ASSERT_EQ(garbage.problems.size(), 1u);
}

TEST(CardHistory, FailedChangeIsMarkedAndUndoRestoresTheCardBeforeIt) {
  HistoryRig h("epsxe000.mcr");
  const std::vector<uint8_t> before = h.rig.CardBytes(0);
  // Replacing save 2: the delete goes through, then the write is refused.
  cardfile::SaveFile save{h.listing.records[2].Name(), h.rig.FileData(0, 2)};
  // The changed byte makes the save differ from the one on the card while its name and size stay
  // the same.
  save.blocks[200] ^= 0xFF;
  // The error is tied to the write command alone, so the delete that comes first in a replacement
  // still succeeds and the card is left half changed.
  h.rig.WithFaults([](cartsim::Faults& f) {
    f.error_status = 0x0400;
    f.error_status_command = comms::CMD_WRITE_FILE;
  });
  bool deleted = false;
  const base::Status upload = h.Claimed([&](CardSession& s) {
    return s.UploadFile(0, save, ListedSave{2, h.listing.records[2]}, &deleted);
  });
  // Cleared before the undo, which has to write to the card without the fault.
  h.rig.WithFaults([](cartsim::Faults& f) { f.error_status = 0; });
  ASSERT_FALSE(upload);
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(h.rig.session.CardListed());
  ASSERT_NE(h.rig.CardBytes(0), before);
  const HistoryLog log = h.Log();
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].state, HistoryState::Failed);
  // The hash is taken of the card as the failure left it. That is why the undo below needs no
  // force: the card still matches its entry.
  EXPECT_EQ(log.entries[0].after_hash, CardHash(h.rig.CardBytes(0)));
  const base::Status undo = h.Claimed([&](CardSession& s) { return s.Undo(0, false); });
  ASSERT_TRUE(undo) << undo.Failure().Message();
  EXPECT_EQ(h.rig.CardBytes(0), before);
}

TEST(CardHistory, CardChangedSinceIsNotOverwrittenUnlessForced) {
  HistoryRig h("epsxe000.mcr");
  const std::vector<uint8_t> before = h.rig.CardBytes(0);
  ASSERT_TRUE(h.Claimed([&](CardSession& s) { return s.DeleteFileUnchecked(0, 0); }));
  // Another program changes the card (nothing recorded here).
  h.rig.session.KeepHistory(nullptr);
  // This delete is not recorded, so the card no longer matches the after hash of the one entry in
  // the log.
  ASSERT_TRUE(h.Claimed([&](CardSession& s) { return s.DeleteFileUnchecked(0, 0); }));
  h.rig.session.KeepHistory(&h.history);
  const std::vector<uint8_t> changed = h.rig.CardBytes(0);
  const base::Status undo = h.Claimed([&](CardSession& s) { return s.Undo(0, false); });
  ASSERT_FALSE(undo);
  EXPECT_EQ(undo.Failure().Code(), base::ErrorCode::Changed);
  EXPECT_NE(undo.Failure().Message().find("the card changed since delete file"), std::string::npos)
      << undo.Failure().Message();
  EXPECT_EQ(h.rig.CardBytes(0), changed);
  // A refused undo leaves the position alone as well as the card, so it can be tried again with
  // force.
  EXPECT_EQ(h.Log().position, 1u);
  // Forcing puts back the image from before the recorded delete, which takes back the unrecorded
  // one too.
  ASSERT_TRUE(h.Claimed([&](CardSession& s) { return s.Undo(0, true); }));
  EXPECT_EQ(h.rig.CardBytes(0), before);
  // Redo puts back the card as undo found it, once more only as undo left it.
  ASSERT_TRUE(h.Claimed([&](CardSession& s) { return s.Redo(0, false); }));
  // The redo brings back both deletes, not just the recorded one.
  EXPECT_EQ(h.rig.CardBytes(0), changed);
}

TEST(CardHistory, FolderFollowsTheDataHome) {
  struct Row {
    const char* name;
    const char* data_home;
    const char* home;
    const char* folder;
  };
  const Row rows[] = {
      {"data home", "/tmp/data", "/home/me", "/tmp/data/cardvault/history"},
      {"unset", nullptr, "/home/me", "/home/me/.local/share/cardvault/history"},
      {"relative", "data", "/home/me", "/home/me/.local/share/cardvault/history"},
      {"no home", nullptr, nullptr, ""},
  };
  // getenv gives null for an unset variable, which a std::string must not be built from. Both
  // values are saved because the loop changes the environment of the whole process.
  const std::string old_data = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Row& row : rows) {
    // A null in a row means the variable is unset, not empty. A relative data home is passed over
    // in favour of the one under HOME, and with neither the folder is empty.
    row.data_home ? setenv("XDG_DATA_HOME", row.data_home, 1) : unsetenv("XDG_DATA_HOME");
    row.home ? setenv("HOME", row.home, 1) : unsetenv("HOME");
    EXPECT_EQ(DefaultHistoryFolder(), row.folder) << row.name;
  }
  old_data.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", old_data.c_str(), 1);
  setenv("HOME", old_home.c_str(), 1);
}

TEST(CardHistory, KeysNameTheCardFileOrThePortAndSlot) {
  TempFolder folder;
  comms::PortSettings settings;
  // The key is expected in its shortest form, without "x/..", so two spellings of one path share
  // one history.
  settings.card_paths[1] = folder.Path("x/../card.mcr");
  // Slot 0 has no card file yet, so its key is made from the port and the slot number.
  EXPECT_EQ(HistoryKeyOf(settings, 0), "port " + comms::DescribePort(settings) + ", slot 0");
  EXPECT_EQ(HistoryKeyOf(settings, 1), "file " + folder.Path("card.mcr"));
  // A card file not made yet, named relative to the working folder.
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path(""));
  settings.card_paths[0] = "new.mcr";
  settings.transport = comms::Transport::BuiltIn;
  EXPECT_EQ(HistoryKeyOf(settings, 0), "file " + folder.Path("new.mcr"));
  // The working folder belongs to the whole process, so it is put back for later tests and before
  // the temporary folder goes away.
  std::filesystem::current_path(here);
  settings.transport = comms::Transport::Tcp;
  // Slot 1 still has a card path in the settings, but over TCP the key names the port and slot
  // instead.
  EXPECT_EQ(HistoryKeyOf(settings, 1), "port tcp 127.0.0.1:7540, slot 1");
}

} // namespace
} // namespace cardvault
