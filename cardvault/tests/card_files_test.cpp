// Card files opened straight into the built-in cartridge's slots, files
// dropped on the window from the desktop, and cardvault's own settings: on
// the real cards and save files of other tools.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cardfile/card_container.h"
#include "cardvault/core/card_files.h"
#include "cardvault/core/directory_frames.h"
#include "cardvault/core/drop_plan.h"
#include "cardvault/core/file_choices.h"
#include "cardvault/core/vault_settings.h"
#include "cardvault/tests/session_rig.h"
#include "cartsim/card/memory_card.h"

namespace cardvault {
namespace {

using test::ReadBack;
using test::TempFolder;

// Path of a sample file in the shared test data, given as folder and name, such as mcs/cc.mcs.
std::string Format(const std::string& name) { return std::string(SUITE_SHARED_DATA) + "/formats/" + name; }

// Replaces a file that exists. The stream is a temporary, closed at the end of the statement, so
// the bytes can be read back by the next line. A failed write is not reported here; it shows up in
// the checks that read the file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder, a FIFO, a 4 GiB file (sparse) and files that are no card, each
// with what the message must say; opening one changes nothing.
struct BadInput {
  const char* name;
  const char* expected; // part of the message
};
// The name picks what is made, and a name not listed here makes nothing. An ASSERT that fails in
// this function ends the function and not the test that called it.
void MakeBadInput(const TempFolder& folder, const std::string& name) {
  const std::string path = folder.Path(name);
  if (name == "folder.mcr") {
    mkdir(path.c_str(), 0700);
  } else if (name == "fifo.mcr") {
    // A plain open of a FIFO for reading waits until someone opens it for writing. Code that
    // opened the path before looking at its type would hang the test instead of failing it.
    mkfifo(path.c_str(), 0600);
  } else if (name == "huge.mcr") {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    // Sets the length to 4294967296 bytes without writing them, so the file takes hardly any disk
    // space. The shift is done in off_t because 4 << 30 does not fit in a 32-bit int.
    ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
    ::close(fd);
  } else if (name == "save.mcs") {
    // A genuine save file, to show that a valid file of the wrong kind is refused as a card.
    WriteBytes(path, ReadBack(Format("mcs/cc.mcs")));
  } else if (name == "short.gme") {
    // The extension promises a card, but 100 bytes are far too few to hold one.
    WriteBytes(path, std::vector<uint8_t>(100, 0x55));
  }
}

TEST(CardFiles, BadInputsAreRefusedWithTheReasonAndChangeNothing) {
  // Where the exact wording is not the point, the expected part is just a word or the file's name;
  // the comparison with CardFileProblem below checks the full message.
  const BadInput cases[] = {
      {"folder.mcr", "expected a regular file, found a folder"},
      {"fifo.mcr", "expected a regular file, found a pipe (FIFO)"},
      {"huge.mcr", "bytes"},
      {"save.mcs", "expected a memory card file"},
      {"short.gme", "short.gme"},
  };
  TempFolder folder;
  comms::PortSettings before;
  before.transport = comms::Transport::Tcp;
  before.card_paths[1] = "/elsewhere/other.mcr";
  for (const BadInput& row : cases) {
    MakeBadInput(folder, row.name);
    const std::string path = folder.Path(row.name);
    const auto opened = WithCardFile(before, 0, path);
    ASSERT_FALSE(opened) << row.name;
    // The same words as "Setting Port" uses for that file.
    EXPECT_EQ(opened.Failure().Message(), *comms::CardFileProblem(path)) << row.name;
    EXPECT_NE(opened.Failure().Message().find(path), std::string::npos) << opened.Failure().Message();
    EXPECT_NE(opened.Failure().Message().find(row.expected), std::string::npos) << opened.Failure().Message();
  }
  // Nothing was made, written or taken away.
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path("folder.mcr")));
  // The length is compared, not the content: reading 4 GiB back would be slow and would need that
  // much memory.
  EXPECT_EQ(std::filesystem::file_size(folder.Path("huge.mcr")), uintmax_t{4} << 30);
  EXPECT_EQ(ReadBack(folder.Path("save.mcs")), ReadBack(Format("mcs/cc.mcs")));
}

TEST(CardFiles, OpeningPutsTheBuiltInCartridgeInForceAndKeepsTheOtherSlot) {
  // Starts from another transport with a card path already in slot 1, so the test can tell what
  // opening a file in slot 0 replaces and what it keeps.
  comms::PortSettings before;
  before.transport = comms::Transport::Unix;
  before.card_paths[1] = "/elsewhere/other.mcr";
  const auto opened = WithCardFile(before, 0, test::RealCard("epsxe000.mcr"));
  ASSERT_TRUE(opened) << opened.Failure().Message();
  EXPECT_EQ(opened->transport, comms::Transport::BuiltIn);
  EXPECT_EQ(opened->card_paths[0], AbsoluteCardPath(test::RealCard("epsxe000.mcr")));
  // The stored path is free of parent-folder steps, so it names the file without them.
  EXPECT_EQ(opened->card_paths[0].find(".."), std::string::npos);
  EXPECT_EQ(opened->card_paths[1], "/elsewhere/other.mcr");
  EXPECT_EQ(SlotLabel(*opened, 0, "port"), "epsxe000.mcr");
  EXPECT_EQ(SlotLabel(*opened, 1, "port"), "other.mcr");
  // These settings use another transport and have no card path for slot 0, so the label is the
  // text passed in.
  EXPECT_EQ(SlotLabel(before, 0, "port"), "port");
  // A relative name is the file in the working folder.
  const auto relative = WithCardFile(before, 1, "not-there-yet.gme");
  ASSERT_TRUE(relative);
  // The file does not exist, and that is no error: the name is made absolute from the working
  // folder and kept.
  EXPECT_EQ(relative->card_paths[1], (std::filesystem::current_path() / "not-there-yet.gme").string());
}

// A name with no file yet is an empty card, written at the first change in
// the container its extension calls for; until then no file is made.
TEST(CardFiles, ANewCardIsWrittenAtTheFirstChangeInTheContainerOfItsExtension) {
  // The four containers differ only in the extension of the name; the same save goes into each, so
  // the stored cards can be checked in one way.
  const std::pair<const char*, cardfile::CardContainer> cases[] = {
      {"new.mcr", cardfile::CardContainer::Raw},
      {"new.gme", cardfile::CardContainer::Gme},
      {"new.vmp", cardfile::CardContainer::Vmp},
      {"new.vgs", cardfile::CardContainer::Vgs},
  };
  const auto save_bytes = ReadBack(Format("psv/rayman-usa.psv"));
  for (const auto& [name, container] : cases) {
    // A new folder in each round, so no file of an earlier round can make the card look written.
    TempFolder folder;
    const std::string path = folder.Path(name);
    const auto opened = WithCardFile({}, 1, path);
    ASSERT_TRUE(opened) << name;
    comms::LinkRecord link;
    comms::UsePortSettings(link, *opened);
    CardSession session(link);
    // Held through both the listing and the upload, and released at the end of the round, before
    // the session and link declared above it go away.
    auto claim = LinkClaim::Try(link);
    const Listing listing = session.List(1, false);
    ASSERT_TRUE(listing.status) << name;
    EXPECT_TRUE(listing.records.empty()) << name;
    // Listing the card has read it by now, and reading alone must not create the file.
    EXPECT_FALSE(std::filesystem::exists(path)) << name;
    // The plan is made from the listing just read: its records show name clashes and its used
    // blocks show the room left.
    UploadPlan plan = PlanUpload(save_bytes, listing.records, listing.used_blocks, "rayman-usa.psv");
    ASSERT_EQ(plan.verdict, UploadVerdict::Ok) << name;
    ASSERT_TRUE(session.UploadFile(1, *plan.save, std::nullopt)) << name;
    // Reads the file back independently of the session. LoadCardFile reports the container it
    // found and hands out the bare card image, so the checks that follow are the same for each
    // container.
    const auto stored = cardfile::LoadCardFile(path);
    ASSERT_TRUE(stored) << name;
    EXPECT_EQ(stored->container, container) << name;
    const auto card = cartsim::MemoryCard::FromImage(stored->card);
    ASSERT_TRUE(card) << name;
    ASSERT_EQ(card->Files().size(), 1u) << name;
    EXPECT_EQ(card->Files()[0].name, plan.save->name) << name;
    // Undoes UsePortSettings while the link record still exists; the record is local to this
    // round.
    comms::RestoreCommsPort(link);
  }
}

TEST(CardFiles, ABlankCardIsTheCartridgesFreshCardInTheNamedContainer) {
  const cartsim::MemoryCard fresh;
  // Two separate sources of an empty card have to agree byte for byte: cardvault's own image and
  // the simulated cartridge's default card.
  EXPECT_EQ(FormattedCardImage(), std::vector<uint8_t>(fresh.Bytes().begin(), fresh.Bytes().end()));
  TempFolder folder;
  ASSERT_TRUE(WriteBlankCardFile(folder.Path("blank.gme")));
  const auto stored = cardfile::LoadCardFile(folder.Path("blank.gme"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->container, cardfile::CardContainer::Gme);
  // The container adds its own header around the card, so it is the image taken out of it that is
  // compared, not the file's bytes.
  EXPECT_EQ(stored->card, FormattedCardImage());
}

// A drop of real saves of every format, real cards and bad paths: which
// load, which upload in which order, which are left out and why.
TEST(DropPlan, SortsADesktopDropOfRealFiles) {
  TempFolder folder;
  MakeBadInput(folder, "folder.mcr");
  MakeBadInput(folder, "fifo.mcr");
  // 300000 bytes are more than a whole 128 KiB card, so this cannot be a save.
  WriteBytes(folder.Path("big.bin"), std::vector<uint8_t>(300000, 1));
  WriteBytes(folder.Path("notes.txt"), {'h', 'i'});
  // Eleven paths: one card to load, five uploads, four refusals, and a second cc.mcs that is left
  // out without a word. The order counts, since uploads and refusals are each expected in the
  // order dropped.
  const std::vector<std::string> dropped = {
      Format("mcs/cc.mcs"),         test::RealCard("epsxe000.mcr"),
      folder.Path("folder.mcr"),    Format("psv/rayman-usa.psv"),
      Format("gme/sotn-japan.gme"), Format("rawsave/sotn0-BASLUS-00067DRAX00.srm"),
      folder.Path("fifo.mcr"),      Format("mcs/cc.mcs"),
      folder.Path("big.bin"),       folder.Path("notes.txt"),
      folder.Path("gone.mcs"),
  };
  const DropPlan plan = PlanDrop(dropped);
  ASSERT_TRUE(plan.card_file);
  // The first card of the drop is the one that loads; the .gme card after it is refused further
  // down.
  EXPECT_EQ(*plan.card_file, test::RealCard("epsxe000.mcr"));

  // The plan does not judge what a file holds: notes.txt is kept as an upload and left to the
  // upload checks. big.bin stays in this list too, marked TooLarge, so it keeps its place in the
  // order.
  const std::vector<std::pair<std::string, DropKind>> uploads = {
      {Format("mcs/cc.mcs"), DropKind::Upload},
      {Format("psv/rayman-usa.psv"), DropKind::Upload},
      {Format("rawsave/sotn0-BASLUS-00067DRAX00.srm"), DropKind::Upload},
      {folder.Path("big.bin"), DropKind::TooLarge},
      {folder.Path("notes.txt"), DropKind::Upload},
  };
  ASSERT_EQ(plan.uploads.size(), uploads.size());
  for (size_t i = 0; i < uploads.size(); ++i) {
    EXPECT_EQ(plan.uploads[i].path, uploads[i].first) << i;
    EXPECT_EQ(plan.uploads[i].kind, uploads[i].second) << uploads[i].first;
    // Bytes are compared for files that can go on to an upload; nothing is asked of the bytes of a
    // file marked TooLarge.
    if (uploads[i].second == DropKind::Upload) {
      EXPECT_EQ(plan.uploads[i].bytes, ReadBack(uploads[i].first)) << i;
    }
  }

  const std::vector<std::pair<std::string, std::string>> refused = {
      {folder.Path("folder.mcr"), "expected a regular file, found a folder"},
      {Format("gme/sotn-japan.gme"), "one card file loads into a slot at a time"},
      {folder.Path("fifo.mcr"), "expected a regular file, found a pipe (FIFO)"},
      {folder.Path("gone.mcs"), "gone.mcs"},
  };
  // The size is asserted first, because the loop indexes both lists together.
  ASSERT_EQ(plan.refused.size(), refused.size());
  for (size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(plan.refused[i].path, refused[i].first) << i;
    EXPECT_NE(plan.refused[i].reason.find(refused[i].second), std::string::npos) << plan.refused[i].reason;
  }
}

// The uploads a drop plans meet Upload File's checks on a real card: the
// saves go on, the text file is not MC data.
TEST(DropPlan, PlannedUploadsMeetUploadFilesChecksOnARealCard) {
  test::SessionRig rig(linktest::Way::BuiltIn, test::CardsInSlots("epsxe000.mcr"));
  const std::vector<std::string> dropped = {Format("mcs/thx.mcs"), Format("psv/sfex2plus.psv"),
                                            Format("rawsave/thps4-BASLUS-01485PNMOG01.srm"),
                                            Format("README.md")};
  const DropPlan plan = PlanDrop(dropped);
  ASSERT_EQ(plan.uploads.size(), 4u);
  std::vector<UploadVerdict> verdicts;
  for (const DroppedSave& save : plan.uploads) {
    // Listed again for each file: every upload adds a record and uses blocks, so a plan made from
    // an earlier listing could miss a name clash or count on room that is gone.
    const Listing listing = rig.List(false);
    UploadPlan upload = PlanUpload(save.bytes, listing.records, listing.used_blocks, save.path);
    verdicts.push_back(upload.verdict);
    // Skips a file that failed the checks and one that would replace a save, since the upload
    // below is made without naming a save to replace.
    if (upload.verdict != UploadVerdict::Ok || upload.replaces) continue;
    // Lasts to the end of the round, so the link is free again before the next listing.
    auto claim = LinkClaim::Try(rig.rig.link);
    EXPECT_TRUE(rig.session.UploadFile(0, *upload.save, std::nullopt)) << save.path;
  }
  EXPECT_EQ(verdicts, (std::vector<UploadVerdict>{UploadVerdict::Ok, UploadVerdict::Ok, UploadVerdict::Ok,
                                                  UploadVerdict::NotMcData}));
  const auto files = rig.Files(0);
  // README.md came last but was not uploaded, so the last file on the card is the third save.
  EXPECT_EQ(files[files.size() - 1].name, "BASLUS-01485PNMOG01");
}

TEST(VaultSettings, RecentFilesAreBoundedNewestFirstAndMissingOnesDropped) {
  TempFolder folder;
  VaultSettings settings;
  // Twelve files, card0 to card11, each put in front of the one before. Noting card5 again must
  // move it to the front without a second entry, which leaves card11 in second place.
  for (int i = 0; i < 12; ++i) NoteRecentCardFile(settings, folder.Path("card" + std::to_string(i) + ".mcr"));
  NoteRecentCardFile(settings, folder.Path("card5.mcr"));
  ASSERT_EQ(settings.recent.size(), MAX_RECENT_CARD_FILES);
  EXPECT_EQ(settings.recent[0], folder.Path("card5.mcr"));
  EXPECT_EQ(settings.recent[1], folder.Path("card11.mcr"));
  EXPECT_EQ(std::count(settings.recent.begin(), settings.recent.end(), folder.Path("card5.mcr")), 1);
  // Only the files still there stay.
  WriteBytes(folder.Path("card11.mcr"), FormattedCardImage());
  WriteBytes(folder.Path("card9.mcr"), FormattedCardImage());
  EXPECT_TRUE(DropMissingCardFiles(settings));
  EXPECT_EQ(settings.recent, (std::vector<std::string>{folder.Path("card11.mcr"), folder.Path("card9.mcr")}));

  settings.save_extension = ".psv";
  // Neither config nor consolesuite exists in the new folder, so saving has to create both.
  const std::string path = folder.Path("config/consolesuite/cardvault.conf");
  ASSERT_TRUE(SaveVaultSettings(settings, path));
  EXPECT_EQ(LoadVaultSettings(path), settings);
  // A settings file that does not exist reads as the defaults and not as an error.
  EXPECT_EQ(LoadVaultSettings(folder.Path("none.conf")), VaultSettings{});
}

TEST(VaultSettings, DamagedLinesCostOnlyThemselves) {
  // Taken line by line: the comment, the unknown format psx, the line without an equals sign, the
  // unknown key and the empty path each change nothing. A value runs from the first equals sign to
  // the end, so /a b=c.mcr stays whole, and its second mention adds no second entry.
  const VaultSettings read =
      ParseVaultSettings("# mine\nsave_format=psx\nrecent=/a b=c.mcr\nbogus\nwhat=1\nrecent=\r\n"
                         "save_format=header\nrecent=/a b=c.mcr\n");
  // An empty extension is what save_format=header gives. It differs from the default .mcs, so this
  // shows that a good line after damaged ones is still read.
  EXPECT_EQ(read.save_extension, "");
  EXPECT_EQ(read.recent, std::vector<std::string>{"/a b=c.mcr"});
  EXPECT_EQ(ParseVaultSettings("").save_extension, ".mcs");
}

TEST(FileChoices, ProposedSaveNamesAreTheSavesNameWithTheExtension) {
  struct Row {
    std::string name;
    const char* extension;
    const char* expected;
  };
  // A slash and each control character become an underscore, so the name stays within one folder.
  // Names that cannot serve as a file name, such as an empty one or two dots, become save.
  const Row rows[] = {
      {"BASLUS-00067DRAX00", ".mcs", "BASLUS-00067DRAX00.mcs"},
      {"BESCES-01234a/b", ".psv", "BESCES-01234a_b.psv"},
      {std::string("AB\x01\x7F", 4), "", "AB__"},
      {"..", ".mcs", "save.mcs"},
      {"", ".mcs", "save.mcs"},
  };
  for (const Row& row : rows) {
    DirectoryRecord record;
    // The name sits at the very start of the record's bytes, and SaveFileName takes it from there.
    std::copy(row.name.begin(), row.name.end(), record.bytes.begin());
    EXPECT_EQ(SaveFileName(record, row.extension), row.expected) << row.name;
  }
  // Compares the first 38 characters, up to the star after *.gme, so the list of extensions may go
  // on without changing the test.
  EXPECT_EQ(CardFileFilters().front().text.substr(0, 38), "Memory card files (*.mcr *.mcd *.gme *");
}

} // namespace
} // namespace cardvault
