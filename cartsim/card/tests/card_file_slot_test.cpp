// A slot whose card lives in a card file: written back in the file's own
// container, read again when another program changes the file, and never
// written over when that file cannot be read or the write-back fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include <sys/resource.h>

#include "base/file_io.h"
#include "cardfile/card_container.h"
#include "cardfile/signature.h"
#include "cartsim/card/card_service.h"
#include "cartsim/card/tests/scripted_port.h"

namespace cartsim {
namespace {

using cardfile::CardContainer;
using test::ScriptedPort;

constexpr size_t VMP_SEED = 0x0C;
constexpr size_t VMP_SIGNATURE = 0x20;
constexpr size_t GME_COMMENTS = 0x40; // 15 comments of 256 bytes
constexpr size_t GME_COMMENTS_SIZE = 15 * 256;

std::string Fixture(const std::string& name) { return std::string(SUITE_SHARED_DATA) + "/formats/" + name; }

std::vector<uint8_t> Bytes(const std::string& path) {
  auto bytes = base::ReadWholeFile(path, 1 << 20);
  EXPECT_TRUE(bytes) << path;
  return bytes ? *bytes : std::vector<uint8_t>();
}

using SaveList = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The saves a card holds, with their blocks, in name order: what round
// trips compare (block 0's filler frames and the blocks a save sits in may
// differ).
SaveList Saves(std::span<const uint8_t> card) {
  SaveList saves;
  const auto image = MemoryCard::FromImage(card);
  EXPECT_TRUE(image);
  if (!image) return saves;
  const auto files = image->Files();
  for (size_t i = 0; i < files.size(); ++i)
    saves.emplace_back(files[i].name, image->ReadFile(i).value_or(std::vector<uint8_t>()));
  std::sort(saves.begin(), saves.end());
  return saves;
}

SaveList With(SaveList saves, const std::string& name, const std::vector<uint8_t>& data) {
  saves.emplace_back(name, data);
  std::sort(saves.begin(), saves.end());
  return saves;
}

std::vector<uint8_t> Save(size_t blocks, uint8_t fill) {
  std::vector<uint8_t> data(blocks * CARD_BLOCK_SIZE, fill);
  std::fill_n(data.begin(), 128, 0);
  data[0] = 'S';
  data[1] = 'C';
  data[2] = 0x11;
  data[3] = static_cast<uint8_t>(blocks);
  return data;
}

uint16_t LastWord(const ScriptedPort& port) {
  const auto& out = port.out;
  return out.size() < 2 ? 0xDEAD : static_cast<uint16_t>(out[out.size() - 2] | out[out.size() - 1] << 8);
}

// The PC's side of the commands, through the service.
struct Pc {
  CardService& service;

  uint16_t Run(uint8_t code, ScriptedPort port) {
    service.Run(code, port);
    EXPECT_TRUE(port.AllRead()) << "command 0x" << std::hex << int{code};
    return LastWord(port);
  }
  uint16_t Status(uint8_t slot) { return Run(CMD_CARD_STATUS, ScriptedPort().Byte(slot)); }
  uint16_t Poll(uint8_t slot) { return Run(CMD_CARD_CHANGE_POLL, ScriptedPort().Byte(slot)); }
  uint16_t Directory(uint8_t slot) { return Run(CMD_READ_DIRECTORY, ScriptedPort().Byte(slot)); }
  uint16_t Read(uint8_t slot, uint8_t number) {
    return Run(CMD_READ_FILE, ScriptedPort().Byte(slot).Byte(number));
  }
  uint16_t Delete(uint8_t slot, uint8_t number) {
    return Run(CMD_DELETE_FILE, ScriptedPort().Byte(slot).Byte(number));
  }
  // Writes a save with its blocks (a refused one takes no blocks: the
  // script's data is then left unread).
  uint16_t Put(uint8_t slot, const std::string& name, const std::vector<uint8_t>& data) {
    ScriptedPort port;
    port.Byte(slot);
    for (char c : name) port.Byte(static_cast<uint8_t>(c));
    port.Byte(0).DWord(static_cast<uint32_t>(data.size())).CheckedBlock(data);
    service.Run(CMD_WRITE_FILE, port);
    return LastWord(port);
  }
};

class CardFileSlotTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("card_file_slot_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string Path(const std::string& name) const { return (m_dir / name).string(); }
  // A copy of a fixture in the test's folder.
  std::string Copy(const std::string& fixture, const std::string& name) {
    const std::string path = Path(name);
    std::filesystem::copy_file(Fixture(fixture), path);
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return path;
  }
  std::unique_ptr<CardService> Open(const std::string& path0, const std::string& path1 = {}) {
    CardServiceOptions options;
    options.slots[0].image_path = path0;
    options.slots[1].image_path = path1;
    auto service = CardService::Create(m_console, options);
    EXPECT_TRUE(service) << (service ? "" : service.Failure().Message());
    return service ? std::move(*service) : nullptr;
  }
  // Another program replaces the file through a rename, as careful writers do.
  void OtherWriterReplaces(const std::string& path, std::span<const uint8_t> bytes) {
    ASSERT_TRUE(base::WriteFileAtomically(path, bytes));
  }

  Console m_console;
  std::filesystem::path m_dir;
};

TEST_F(CardFileSlotTest, EachContainerIsWrittenBackInItsOwnContainer) {
  struct Row {
    const char* fixture;
    CardContainer container;
    bool mended; // read with a note on what was mended
  };
  const Row rows[] = {
      {"raw/sotn-japan.mcr", CardContainer::Raw, false},
      {"gme/gt-26537-rebuilt.gme", CardContainer::Gme, false}, // comments in slots 0 and 5
      {"gme/sotn-1368-short.gme", CardContainer::Gme, true},   // truncated after block 1
      {"vmp/suikoden2-psp.vmp", CardContainer::Vmp, false},    // seed 3C..4F
      {"vmp/suikoden2-nosig.vmp", CardContainer::Vmp, true},   // seed and signature zero
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fixture);
    const std::string name = std::filesystem::path(row.fixture).filename().string();
    const std::string path = Copy(row.fixture, name);
    const auto original = Bytes(path);
    const auto before = cardfile::LoadCardFile(path);
    ASSERT_TRUE(before) << before.Failure().Message();
    auto service = Open(path);
    ASSERT_TRUE(service);
    Pc pc{*service};
    EXPECT_EQ(service->Repairs(0).empty(), !row.mended);

    const auto added = Save(1, 0x5A);
    ASSERT_EQ(pc.Put(0, "BESLES-99999ADDED", added), STATUS_OK);
    const auto written = Bytes(path);
    const auto after = cardfile::LoadCardFile(path);
    ASSERT_TRUE(after) << after.Failure().Message();
    EXPECT_EQ(after->container, row.container);
    EXPECT_EQ(Saves(after->card), With(Saves(before->card), "BESLES-99999ADDED", added));

    if (row.container == CardContainer::Gme) {
      ASSERT_GE(written.size(), GME_COMMENTS + GME_COMMENTS_SIZE);
      EXPECT_TRUE(std::equal(written.begin() + GME_COMMENTS,
                             written.begin() + GME_COMMENTS + GME_COMMENTS_SIZE,
                             original.begin() + GME_COMMENTS))
          << "the comments are kept";
    }
    if (row.container == CardContainer::Vmp) {
      EXPECT_TRUE(std::equal(written.begin() + VMP_SEED, written.begin() + VMP_SEED + 20,
                             original.begin() + VMP_SEED))
          << "the seed is kept";
      EXPECT_TRUE(cardfile::SignatureValid(written, VMP_SEED, VMP_SIGNATURE)) << "signed again";
    }

    // Taking the save off again gives the saves the file came with.
    const auto files = service->Card(0)->Files();
    const auto added_at = std::find_if(files.begin(), files.end(),
                                       [](const CardFile& f) { return f.name == "BESLES-99999ADDED"; });
    ASSERT_NE(added_at, files.end());
    ASSERT_EQ(pc.Delete(0, static_cast<uint8_t>(added_at - files.begin())), STATUS_OK);
    EXPECT_EQ(Saves(cardfile::LoadCardFile(path)->card), Saves(before->card));
  }
}

TEST_F(CardFileSlotTest, ANewFileIsWrittenInTheContainerItsNameCallsFor) {
  const std::pair<const char*, CardContainer> rows[] = {
      {"new.mcr", CardContainer::Raw},
      {"new.gme", CardContainer::Gme},
      {"new.vmp", CardContainer::Vmp},
  };
  for (const auto& [name, container] : rows) {
    SCOPED_TRACE(name);
    const std::string path = Path(name);
    auto service = Open(path);
    ASSERT_TRUE(service);
    Pc pc{*service};
    EXPECT_EQ(pc.Status(0), CARD_PRESENT | CARD_READY) << "a formatted card";
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is written before a change";
    ASSERT_EQ(pc.Put(0, "BESLES-00001NEW", Save(2, 0x21)), STATUS_OK);
    const auto file = cardfile::LoadCardFile(path);
    ASSERT_TRUE(file) << file.Failure().Message();
    EXPECT_EQ(file->container, container);
    EXPECT_EQ(Saves(file->card).size(), 1u);
    if (container == CardContainer::Vmp) {
      EXPECT_TRUE(cardfile::SignatureValid(Bytes(path), VMP_SEED, VMP_SIGNATURE));
    }
  }
}

TEST_F(CardFileSlotTest, AFileChangedOnDiskIsReadAgainBeforeTheNextCommand) {
  const std::string path = Copy("raw/sotn-japan.mcr", "card.mcr");
  auto service = Open(path);
  ASSERT_TRUE(service);
  Pc pc{*service};
  EXPECT_EQ(pc.Poll(0), CARD_PRESENT | CARD_READY);
  ASSERT_EQ(service->Card(0)->Files().size(), 2u);

  // Replaced through a rename (a new inode).
  const auto tekken = Bytes(Fixture("raw/tekken3-japan-rev1.mcr"));
  OtherWriterReplaces(path, tekken);
  EXPECT_EQ(pc.Status(0), CARD_PRESENT | CARD_READY);
  EXPECT_EQ(pc.Poll(0), CARD_PRESENT | CARD_READY | CARD_REPLACED) << "the poll sees a new card";
  EXPECT_EQ(pc.Poll(0), CARD_PRESENT | CARD_READY) << "once";
  EXPECT_EQ(Saves(service->Card(0)->Bytes()), Saves(tekken));

  // A change goes onto the other program's card, which stays whole.
  ASSERT_EQ(pc.Put(0, "BESLES-00002MINE", Save(1, 0x42)), STATUS_OK);
  EXPECT_EQ(Saves(Bytes(path)), With(Saves(tekken), "BESLES-00002MINE", Save(1, 0x42)));

  // Written in place: same inode and size, a later modification time.
  const auto sotn = Bytes(Fixture("raw/sotn-japan.mcr"));
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(sotn.data()), static_cast<std::streamsize>(sotn.size()));
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  EXPECT_EQ(pc.Directory(0), STATUS_OK);
  EXPECT_EQ(Saves(service->Card(0)->Bytes()), Saves(sotn));
}

TEST_F(CardFileSlotTest, AChangedFileThatCannotBeReadFailsEveryCommandAndIsLeftAlone) {
  const std::string path = Copy("raw/sotn-japan.mcr", "card.mcr");
  auto service = Open(path);
  ASSERT_TRUE(service);
  Pc pc{*service};
  EXPECT_EQ(pc.Poll(0), CARD_PRESENT | CARD_READY);
  const auto held = Saves(service->Card(0)->Bytes());

  const std::vector<uint8_t> half(5000, 0x4D); // a writer caught half way
  OtherWriterReplaces(path, half);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(pc.Status(0), STATUS_STORAGE_FAILED | CARD_PRESENT) << "there, but not to be listed";
    EXPECT_EQ(pc.Poll(0), STATUS_STORAGE_FAILED | CARD_PRESENT) << "no change to list again";
    EXPECT_EQ(pc.Directory(0), STATUS_STORAGE_FAILED);
    EXPECT_EQ(pc.Read(0, 0), STATUS_STORAGE_FAILED);
    EXPECT_EQ(pc.Put(0, "BESLES-00003LOST", Save(1, 1)), STATUS_STORAGE_FAILED);
    EXPECT_EQ(pc.Delete(0, 0), STATUS_STORAGE_FAILED);
    EXPECT_EQ(Bytes(path), half) << "nothing is written";
    EXPECT_EQ(Saves(service->Card(0)->Bytes()), held) << "the card is kept";
  }
  EXPECT_EQ(pc.Status(1), CARD_PRESENT | CARD_READY) << "the other slot goes on";

  // A folder where the file was: the same.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_EQ(pc.Put(0, "BESLES-00003LOST", Save(1, 1)), STATUS_STORAGE_FAILED);
  EXPECT_TRUE(std::filesystem::is_empty(path));
  std::filesystem::remove(path);
  EXPECT_EQ(pc.Status(0), STATUS_STORAGE_FAILED | CARD_PRESENT) << "a file that is gone is not made up again";

  // Once the file reads again, the card is what it holds.
  const auto tekken = Bytes(Fixture("raw/tekken3-japan-rev1.mcr"));
  OtherWriterReplaces(path, tekken);
  EXPECT_EQ(pc.Poll(0), CARD_PRESENT | CARD_READY | CARD_REPLACED);
  EXPECT_EQ(Saves(service->Card(0)->Bytes()), Saves(tekken));
  service.reset();
  EXPECT_EQ(Bytes(path), tekken) << "going away writes nothing unchanged";
}

TEST_F(CardFileSlotTest, AnUnfinishedWholeCardWriteIsDroppedWhenTheFileChanges) {
  const std::string path = Copy("raw/sotn-japan.mcr", "card.mcr");
  auto service = Open(path);
  ASSERT_TRUE(service);
  Pc pc{*service};
  const std::vector<uint8_t> piece(8192, 0x77);
  ASSERT_EQ(pc.Run(CMD_WRITE_CARD_MEMORY, ScriptedPort().Byte(0).Word(64).DWord(8192).CheckedBlock(piece)),
            STATUS_OK);
  const auto tekken = Bytes(Fixture("raw/tekken3-japan-rev1.mcr"));
  OtherWriterReplaces(path, tekken);
  EXPECT_EQ(pc.Run(CMD_END_CARD_WRITE, ScriptedPort().Byte(0)), STATUS_STORAGE_FAILED);
  EXPECT_EQ(Bytes(path), tekken);

  // The same when the service goes away before another command comes.
  ASSERT_EQ(pc.Run(CMD_WRITE_CARD_MEMORY, ScriptedPort().Byte(0).Word(64).DWord(8192).CheckedBlock(piece)),
            STATUS_OK);
  const auto sotn = Bytes(Fixture("raw/sotn-japan.mcr"));
  OtherWriterReplaces(path, sotn);
  service.reset();
  EXPECT_EQ(Bytes(path), sotn);
}

// Writes beyond `limit` bytes fail (EFBIG) while it lives, even for root,
// who may write into a read-only folder.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t limit) {
    m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit lowered = m_old;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_old_handler);
  }

private:
  rlimit m_old{};
  void (*m_old_handler)(int) = nullptr;
};

// The failure a write past the file size limit answers, with its reason.
constexpr uint16_t TOO_LARGE = comms::StorageFailedStatus(comms::StorageFailure::TooLarge);

TEST_F(CardFileSlotTest, AWriteBackThatFailsLeavesTheFileAndTheCardAsTheyWere) {
  const std::string path = Copy("raw/tekken3-japan-rev1.mcr", "card.mcr");
  const auto original = Bytes(path);
  auto service = Open(path);
  ASSERT_TRUE(service);
  Pc pc{*service};
  const std::vector<uint8_t> card_before(service->Card(0)->Bytes().begin(), service->Card(0)->Bytes().end());
  {
    const FileSizeLimit limit(4096);
    EXPECT_EQ(pc.Put(0, "BESLES-00004FULL", Save(1, 3)), TOO_LARGE);
    EXPECT_EQ(pc.Delete(0, 0), TOO_LARGE);
  }
  EXPECT_EQ(Bytes(path), original) << "byte for byte";
  EXPECT_TRUE(std::ranges::equal(service->Card(0)->Bytes(), card_before)) << "the card agrees with the file";
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir)) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left";

  // Our own failed write did not make the file count as changed.
  EXPECT_EQ(pc.Put(0, "BESLES-00004FULL", Save(1, 3)), STATUS_OK);
}

// Whatever change cannot be written (a whole card, a new save, a deletion),
// the card in the slot stays the one in the file, and the next change that
// can be written carries only itself: the failed one never comes back.
TEST_F(CardFileSlotTest, AChangeThatCannotBeWrittenIsUndoneAndNeverWrittenLater) {
  const auto other_card = Bytes(Fixture("raw/sotn-japan.mcr"));
  struct Row {
    const char* name;
    std::function<uint16_t(Pc&)> change;
  };
  const Row rows[] = {
      {"restore",
       [&](Pc& pc) {
         // As card restore sends it: the card in pieces, then end card write.
         for (size_t frame = 0; frame < CARD_FRAMES; frame += 64) {
           const auto piece = std::span(other_card).subspan(frame * CARD_FRAME_SIZE, CARD_BLOCK_SIZE);
           EXPECT_EQ(pc.Run(CMD_WRITE_CARD_MEMORY, ScriptedPort()
                                                       .Byte(0)
                                                       .Word(static_cast<uint16_t>(frame))
                                                       .DWord(CARD_BLOCK_SIZE)
                                                       .CheckedBlock(piece)),
                     STATUS_OK);
         }
         return pc.Run(CMD_END_CARD_WRITE, ScriptedPort().Byte(0));
       }},
      {"put", [](Pc& pc) { return pc.Put(0, "BESLES-00006LOST", Save(1, 6)); }},
      {"delete", [](Pc& pc) { return pc.Delete(0, 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = Copy("raw/tekken3-japan-rev1.mcr", std::string(row.name) + ".mcr");
    const auto original = Bytes(path);
    auto service = Open(path);
    ASSERT_TRUE(service);
    Pc pc{*service};
    {
      const FileSizeLimit limit(4096);
      EXPECT_EQ(row.change(pc), TOO_LARGE) << "the failure says why";
    }
    EXPECT_EQ(Bytes(path), original) << "the file is untouched";
    EXPECT_TRUE(std::ranges::equal(service->Card(0)->Bytes(), original)) << "the card is the file's";

    const auto next = Save(1, 0x4E);
    ASSERT_EQ(pc.Put(0, "BESLES-00007NEXT", next), STATUS_OK);
    EXPECT_EQ(Saves(Bytes(path)), With(Saves(original), "BESLES-00007NEXT", next));
    service.reset();
    EXPECT_EQ(Saves(Bytes(path)), With(Saves(original), "BESLES-00007NEXT", next)) << "nor at the end";
  }
}

} // namespace
} // namespace cartsim
