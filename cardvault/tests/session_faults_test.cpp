// The card operations against a cartridge that fails: no answer, old
// firmware, a refused service, error status words, a dropped connection
// and hostile counts. Every failure is "Communication Error", nothing is
// read past a buffer, and no file on disk is lost.

#include <gtest/gtest.h>

#include <fstream>

#include "cardvault/core/card_session.h"
#include "cardvault/core/messages.h"
#include "cardvault/tests/session_rig.h"
#include "link/commands.h"

namespace cardvault {
namespace {

using linktest::Way;
using test::ReadBack;
using test::SessionRig;
using test::TempFolder;

// Keeps the rows in which the cartridge stays silent short, as each of them has to wait for the
// timeout.
constexpr uint32_t SHORT_TIMEOUT_MS = 300;

// The stream is a temporary, so the text is written and the file closed when the function returns.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ListingFaults, EachEndsAsTheSystemShowsIt) {
  struct Row {
    const char* what;
    // Changes the options before the console is built, so the fault is there from the first
    // exchange of the listing.
    std::function<void(cartsim::ConsoleOptions&)> set;
    StatusMessage message;
    size_t records;
  };
  const Row rows[] = {
      {"no answer", [](auto& o) { o.faults.no_answer = true; }, StatusMessage::CommunicationError, 0},
      {"firmware 0.34", [](auto& o) { o.version = 0x34; }, StatusMessage::CommunicationError, 0},
      {"firmware 0.35", [](auto& o) { o.version = 0x35; }, StatusMessage::Clear, 2},
      {"service unavailable", [](auto& o) { o.service_states[1] = cartsim::ServiceState::Unavailable; },
       StatusMessage::CommunicationError, 0},
      {"service refused", [](auto& o) { o.service_states[1] = cartsim::ServiceState::Refused; },
       StatusMessage::CommunicationError, 0},
      // A card status with a failing high byte lists nothing and says nothing.
      {"error status", [](auto& o) { o.faults.error_status = 0x8003; }, StatusMessage::Clear, 0},
      // A directory that ends with a failing status word is no empty card.
      {"directory error status",
       [](auto& o) {
         // Limits the status word to the directory command. The card status before it must
         // succeed, or the listing would end there and say nothing, as in the row above.
         o.faults.error_status = 0x0900;
         o.faults.error_status_command = comms::CMD_READ_DIRECTORY;
       },
       StatusMessage::CommunicationError, 0},
      {"dropped connection", [](auto& o) { o.faults.drop_after = 40; }, StatusMessage::CommunicationError, 0},
      {"16 directory records", [](auto& o) { o.faults.directory_count = 16; },
       StatusMessage::CommunicationError, 0},
      {"negative directory count", [](auto& o) { o.faults.directory_count = -1; },
       StatusMessage::CommunicationError, 0},
      {"empty slot", [](auto& o) { o.card_inserted[0] = false; }, StatusMessage::NoCard, 0},
  };
  for (const Way way : {Way::BuiltIn, Way::Tcp}) {
    for (const Row& row : rows) {
      // Fresh options for each row keep the fault of one row out of the next.
      auto options = test::CardsInSlots("castlevania-chronicles-usa.mcd");
      row.set(options);
      SessionRig rig(way, options, SHORT_TIMEOUT_MS);
      const Listing listing = rig.List();
      const std::string name = std::string(row.what) + " " + linktest::WayName(way);
      EXPECT_EQ(listing.message, row.message) << name;
      EXPECT_EQ(listing.records.size(), row.records) << name;
      // The session state follows from the message: the link counts as not ready after a
      // communication error and stays ready for an empty slot or a failing card status.
      const bool failed = row.message == StatusMessage::CommunicationError;
      EXPECT_EQ(rig.session.LinkReady(), !failed) << name;
      EXPECT_EQ(rig.session.NoCard(), row.message == StatusMessage::NoCard) << name;
      if (failed) {
        EXPECT_FALSE(listing.status) << name;
        EXPECT_FALSE(rig.session.CardListed()) << name;
      }
    }
  }
}

TEST(ListingFaults, AFailingDirectoryStatusIsAFailureThatShowsTheWord) {
  auto options = test::CardsInSlots("epsxe000.mcr", "epsxe000.mcr");
  options.faults.error_status = 0x0900;
  options.faults.error_status_command = comms::CMD_READ_DIRECTORY;
  SessionRig rig(Way::BuiltIn, options);
  const Listing listing = rig.List(false);
  ASSERT_FALSE(listing.status);
  // The cartridge did answer, so the code is Refused, and the message quotes the status word in
  // hexadecimal for the user.
  EXPECT_EQ(listing.status.Failure().Code(), base::ErrorCode::Refused);
  EXPECT_NE(listing.status.Failure().Message().find("0900"), std::string::npos)
      << listing.status.Failure().Message();
  EXPECT_TRUE(listing.records.empty());
  EXPECT_EQ(listing.used_blocks, 0u);
  // The survey of the other slot (for a copy) fails the same way.
  SlotSurvey other;
  {
    // The claim covers the survey alone and is given back at the end of the block.
    auto claim = LinkClaim::Try(rig.rig.link);
    other = rig.session.Survey(1);
  }
  EXPECT_FALSE(other.status);
  EXPECT_FALSE(other.card);
}

TEST(ListingFaults, ALinkFailureMakesTheNextListingSelectTheServiceAgain) {
  SessionRig rig(Way::Tcp, test::CardsInSlots("epsxe000.mcr"), SHORT_TIMEOUT_MS);
  ASSERT_EQ(rig.List().records.size(), 7u);
  // The listing above worked, so the session has a selected service to lose. This failure clears
  // LinkReady, and the listing after the drop has to start from the selection again.
  rig.WithFaults([](cartsim::Faults& f) { f.no_answer = true; });
  EXPECT_EQ(rig.List().message, StatusMessage::CommunicationError);
  EXPECT_FALSE(rig.session.LinkReady());
  rig.WithFaults([](cartsim::Faults& f) { f.no_answer = false; });
  // The server dropped the service with the old connection: only a new
  // selection makes the card commands work again.
  rig.rig.Drop();
  const Listing listing = rig.List();
  EXPECT_EQ(listing.message, StatusMessage::Clear);
  EXPECT_EQ(listing.records.size(), 7u);
  EXPECT_TRUE(rig.session.LinkReady());
}

// Each download starts with an old file at its path and must fail without touching it or leaving a
// partial file beside it.
TEST(TransferFaults, FailuresLeaveTheFileThatWasThere) {
  struct Row {
    const char* what;
    // Empty for the one row whose fault has to be set before the console is built; the loop tests
    // for that before calling it.
    std::function<void(cartsim::Faults&)> set;
    std::vector<std::string> files; // the downloads it concerns
  };
  // Makes the fault for one command. The code is captured by value, because the returned function
  // is called long after this one has ended.
  auto error_status = [](uint8_t command) {
    return [command](cartsim::Faults& f) {
      f.error_status = 0x0100;
      f.error_status_command = command;
    };
  };
  const Row rows[] = {
      {"error status of read file", error_status(comms::CMD_READ_FILE), {"save"}},
      {"error status of read card memory", error_status(comms::CMD_READ_CARD_MEMORY), {"card", "icon"}},
      {"no answer", [](auto& f) { f.no_answer = true; }, {"save", "card", "icon"}},
      // Set up with the console, each connection cut after 1000 bytes: a
      // listing without icons sends about 920, the directory read again
      // before a save or an icon about 910 (after the service is selected
      // again on a new connection), an icon at least 260 and a save 8200.
      {"dropped", nullptr, {"save", "card", "icon"}},
      {"16 file blocks", [](auto& f) { f.read_file_count = 16; }, {"save"}},
      {"255 file blocks", [](auto& f) { f.read_file_count = 255; }, {"save"}},
      {"no file blocks", [](auto& f) { f.read_file_count = 0; }, {"save"}},
  };
  for (const Way way : {Way::BuiltIn, Way::Tcp}) {
    for (const Row& row : rows) {
      const std::string name = std::string(row.what) + " " + linktest::WayName(way);
      auto options = test::CardsInSlots("epsxe000.mcr");
      // The limit leaves room for the listing of about 920 bytes but not for a download after it.
      // On a new connection, reading the directory again and then an icon comes to at least 910 +
      // 260 = 1170 bytes, which is over 1000 too.
      if (!row.set) options.faults.drop_after = 1000;
      SessionRig rig(way, options, SHORT_TIMEOUT_MS);
      TempFolder folder;
      // The listing comes before the fault is switched on, since the downloads need its records.
      // It leaves out the icons to stay under the byte limit of the dropped row.
      const Listing listing = rig.List(false);
      ASSERT_EQ(listing.records.size(), 7u) << name;
      if (row.set) rig.WithFaults(row.set);
      for (const std::string& file : row.files) {
        const std::string path = folder.Path(file);
        WriteText(path, "the user's old file");
        base::Status status;
        if (file == "save")
          status = rig.session.DownloadFile(0, *ListedAt(listing.records, uint8_t{0}), path);
        else if (file == "card")
          status = rig.session.DownloadCard(0, path);
        else
          status = rig.session.ExportIcon(0, *ListedAt(listing.records, uint8_t{0}), path);
        ASSERT_FALSE(status) << name << " " << file;
        EXPECT_EQ(ReportOf(status).message, StatusMessage::CommunicationError)
            << name << " " << file << ": " << status.Failure().Message();
        // A communication error belongs in the status line; a message box is kept for failures
        // such as a disk that cannot be written.
        EXPECT_TRUE(ReportOf(status).box.empty());
        // The next file of the row therefore starts with a link that is not ready, and must fail
        // just as cleanly from there.
        EXPECT_FALSE(rig.session.LinkReady()) << name;
        EXPECT_EQ(AsText(ReadBack(path)), "the user's old file") << name << " " << file;
        // Nothing but the old file is left in the folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("")),
                                std::filesystem::directory_iterator()),
                  1)
            << name << " " << file;
        // Removed so that the next download again finds exactly one file in the folder, its own
        // old one.
        std::filesystem::remove(path);
      }
    }
  }
}

TEST(TransferFaults, AnUnwritablePlaceIsAMessageBoxWithPathAndReason) {
  SessionRig rig(Way::BuiltIn, test::CardsInSlots("epsxe000.mcr"));
  const Listing listing = rig.List();
  ASSERT_FALSE(listing.records.empty());
  const std::string path = "/nonexistent-folder/card.dat";
  // The braced list runs all three downloads, in this order, before the first status is looked at,
  // so the link has to survive each disk failure for the next one to report Io.
  for (const base::Status& status :
       {rig.session.DownloadCard(0, path),
        rig.session.DownloadFile(0, *ListedAt(listing.records, uint8_t{0}), path),
        rig.session.ExportIcon(0, *ListedAt(listing.records, uint8_t{0}), path)}) {
    ASSERT_FALSE(status);
    EXPECT_EQ(status.Failure().Code(), base::ErrorCode::Io);
    const Report report = ReportOf(status);
    EXPECT_EQ(report.message, StatusMessage::Keep); // no "done."
    EXPECT_NE(report.box.find(path), std::string::npos) << report.box;
    // The path has 28 characters, so the text must be longer than 30: path and separator alone are
    // not enough.
    EXPECT_GT(report.box.size(), path.size() + 2) << report.box; // and a reason
  }
  EXPECT_TRUE(rig.session.LinkReady()); // a disk failure is no link failure
}

// A one-block save file named `name`.
std::vector<uint8_t> OneBlockSave(const std::string& name) {
  // The whole file is filled with a byte other than zero, then the header is cleared so that the
  // name ends with a NUL. The remaining data stays recognisable when it is read back.
  std::vector<uint8_t> file(cardfile::NAME_HEADER_SIZE + base::CARD_BLOCK_SIZE, 0x5A);
  std::fill_n(file.begin(), cardfile::NAME_HEADER_SIZE, 0);
  std::copy(name.begin(), name.end(), file.begin());
  file[cardfile::NAME_HEADER_SIZE] = 'S';
  file[cardfile::NAME_HEADER_SIZE + 1] = 'C';
  return file;
}

TEST(TransferFaults, UploadsRefusedByTheCartridgeChangeNothing) {
  struct Row {
    const char* what;
    std::function<void(cartsim::Faults&)> set;
  };
  const Row rows[] = {
      {"asks for two blocks", [](auto& f) { f.write_file_count = 2; }},
      {"asks for none", [](auto& f) { f.write_file_count = 0; }},
      {"bad checksum", [](auto& f) { f.bad_checksum = true; }},
      {"error status", [](auto& f) { f.error_status = 0x0400; }},
  };
  for (const Row& row : rows) {
    SessionRig rig(Way::Tcp, test::CardsInSlots("castlevania-chronicles-usa.mcd"), SHORT_TIMEOUT_MS);
    ASSERT_EQ(rig.List().records.size(), 2u);
    const auto card = rig.CardBytes(0);
    // Set after the listing, so that the fault strikes the upload and not the commands that lead
    // up to it.
    rig.WithFaults(row.set);
    // The cartridge gives up soon on the blocks it asked for and never got.
    rig.WithConsole([](cartsim::Console& c) { c.firmware_timeout_ms = 200; });
    const auto file = OneBlockSave("BASLUS-99999NEW");
    const auto save = CheckSaveFile(file);
    ASSERT_TRUE(save);
    // There is no listed file to replace, so no delete comes before the write and the card should
    // stay byte for byte the same.
    const auto status = rig.session.UploadFile(0, *save, std::nullopt);
    ASSERT_FALSE(status) << row.what;
    EXPECT_EQ(ReportOf(status, true).message, StatusMessage::CommunicationError) << row.what;
    // A failed upload must not ask for a new listing.
    EXPECT_FALSE(ReportOf(status, true).refresh) << row.what;
    // (An error status word comes after the cartridge has acted.)
    if (std::string(row.what) != "error status") {
      EXPECT_EQ(rig.CardBytes(0), card) << row.what;
    }
    // A whole card with a bad checksum is refused the same way.
    if (std::string(row.what) == "bad checksum") {
      ASSERT_FALSE(rig.session.UploadCard(0, std::vector<uint8_t>(base::CARD_SIZE, 0))) << row.what;
      EXPECT_EQ(rig.CardBytes(0), card) << row.what;
    }
  }
}

// Names are stopped in two places: the session refuses one that is too long before sending, while
// a name already taken is found only by the card, which answers with a status word.
TEST(TransferFaults, ASaveTheCardRefusesIsARefusalWithItsReason) {
  struct Row {
    const char* what;
    std::string name;
    base::ErrorCode code; // Refused: by the card's answer; Unsupported: before anything is sent
    std::string said;     // part of the message
  };
  // The name of the card's first save.
  const std::string taken = [] {
    // The name is read from the image with a rig of its own, so the table does not depend on a
    // name written into the test. An empty listing would throw at the at(0) call.
    SessionRig rig(Way::BuiltIn, test::CardsInSlots("castlevania-chronicles-usa.mcd"));
    return rig.List(false).records.at(0).Name();
  }();
  const Row rows[] = {
      {"a name taken", taken, base::ErrorCode::Refused,
       "write file: the card refused the save " + taken +
           " (status word 0600: a save of that name is already on the card); nothing was written"},
      {"21 characters", std::string(21, 'A'), base::ErrorCode::Unsupported,
       "write file: the card holds save names of at most 20 characters, " + std::string(21, 'A') +
           " has 21; nothing was sent"},
      {"22 characters", "BASLUS-00000LONGNAMEXY", base::ErrorCode::Unsupported, "at most 20 characters"},
  };
  for (const Way way : {Way::BuiltIn, Way::Tcp}) {
    for (const Row& row : rows) {
      const std::string what = std::string(row.what) + " " + linktest::WayName(way);
      SessionRig rig(way, test::CardsInSlots("castlevania-chronicles-usa.mcd"), SHORT_TIMEOUT_MS);
      const Listing listing = rig.List(false);
      ASSERT_EQ(listing.records.size(), 2u) << what;
      ASSERT_EQ(listing.records[0].Name(), taken) << what;
      const auto card = rig.CardBytes(0);
      const auto file = OneBlockSave(row.name);
      base::Status status;
      {
        auto claim = LinkClaim::Try(rig.rig.link);
        // Without a record to replace, a taken name goes to the card as a new save and the card
        // itself must refuse it. The 21 and 22 character names are short enough for CheckSaveFile,
        // which accepts 23, so the limit of 20 is enforced here. The view's data points into file,
        // which must outlive the call.
        status = rig.session.UploadFile(
            0, SaveFileView{row.name, std::span(file).subspan(cardfile::NAME_HEADER_SIZE)}, std::nullopt);
      }
      ASSERT_FALSE(status) << what;
      EXPECT_EQ(status.Failure().Code(), row.code) << what << ": " << status.Failure().Message();
      EXPECT_NE(status.Failure().Message().find(row.said), std::string::npos)
          << what << ": " << status.Failure().Message();
      EXPECT_EQ(rig.CardBytes(0), card) << what;
      // The exchange was finished as the cartridge expects: the next
      // command finds the link as good as ever.
      EXPECT_EQ(rig.List(false).records.size(), 2u) << what;
      EXPECT_TRUE(rig.session.LinkReady()) << what;
    }
  }
  // The longest name the card holds goes through.
  SessionRig rig(Way::BuiltIn, test::CardsInSlots("castlevania-chronicles-usa.mcd"));
  // The listing selects the card service, which the upload below relies on.
  ASSERT_EQ(rig.List(false).records.size(), 2u);
  // Exactly at the limit; one character more is the refused row above.
  const std::string longest(20, 'B');
  const auto file = OneBlockSave(longest);
  auto claim = LinkClaim::Try(rig.rig.link);
  ASSERT_TRUE(rig.session.UploadFile(
      0, SaveFileView{longest, std::span(file).subspan(cardfile::NAME_HEADER_SIZE)}, std::nullopt));
  // The new save is expected as the last of the card's files.
  EXPECT_EQ(rig.Files(0).back().name, longest);
}

TEST(TransferFaults, OverwritingReplacesTheListedFile) {
  SessionRig rig(Way::BuiltIn, test::CardsInSlots("castlevania-chronicles-usa.mcd"));
  const Listing listing = rig.List();
  ASSERT_EQ(listing.records.size(), 2u);
  const std::string name = listing.records[1].Name();
  const auto file = OneBlockSave(name);
  // The plan finds the name at index 1 of the listing, and ListedAt turns that index into the
  // record that UploadFile is to delete.
  const auto plan = PlanUpload(file, listing.records, listing.used_blocks);
  ASSERT_EQ(plan.verdict, UploadVerdict::Ok);
  ASSERT_EQ(plan.replaces, std::optional<uint8_t>(1));
  bool deleted = false;
  // The flag reports the delete separately from the status, so a caller can tell that the old file
  // is gone even if the write after it were to fail.
  ASSERT_TRUE(rig.session.UploadFile(0, *plan.save, ListedAt(listing.records, plan.replaces), &deleted));
  EXPECT_TRUE(deleted);
  const auto files = rig.Files(0);
  // Still two files: the new save took the place of the old one instead of joining it.
  ASSERT_EQ(files.size(), 2u);
  // The rewritten save may sit at another position than before, so it is looked up by name. If
  // neither name matches, j is 1 and the next check fails.
  const size_t j = files[0].name == name ? 0 : 1;
  ASSERT_EQ(files[j].name, name);
  const auto data = rig.FileData(0, j);
  // The card returns the data without the name header, so the comparison starts behind it in the
  // file.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + cardfile::NAME_HEADER_SIZE));
}

TEST(PollFaults, ChangesAreReportedOnceAndFailuresAreLinkFailures) {
  SessionRig rig(Way::BuiltIn, test::CardsInSlots("epsxe000.mcr"), SHORT_TIMEOUT_MS);
  ASSERT_EQ(rig.List().records.size(), 7u);
  // Each poll claims the link for itself and gives it back on return, so the listing's and the
  // fault setter's use of the link never overlaps with it.
  auto poll = [&] {
    auto claim = LinkClaim::Try(rig.rig.link);
    return rig.session.PollCardChange(0);
  };
  auto second = poll();
  ASSERT_TRUE(second);
  // The result has two levels: the outer one tells whether the exchange worked, the inner one
  // whether the card changed. Right after a listing an untouched card counts as unchanged.
  EXPECT_FALSE(*second);
  // The poll reads the status word by its bits: 0x0003 is an answer without a change, while 0x0040
  // below reports one.
  rig.WithFaults([](cartsim::Faults& f) { f.error_status = 0x0003; });
  EXPECT_FALSE(*poll());
  rig.WithFaults([](cartsim::Faults& f) { f.error_status = 0x0040; });
  EXPECT_TRUE(*poll());
  rig.WithFaults([](cartsim::Faults& f) {
    // The status word is cleared so that the silence alone decides the last poll.
    f.error_status = 0;
    f.no_answer = true;
  });
  // Here the outer result is false: a poll without an answer is a failure, not a report of no
  // change, and it marks the link as not ready.
  EXPECT_FALSE(poll());
  EXPECT_FALSE(rig.session.LinkReady());
}

} // namespace
} // namespace cardvault
