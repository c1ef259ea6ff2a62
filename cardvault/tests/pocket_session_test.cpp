// The PocketStation functions against the simulated PocketStation in slot
// 1, in-process and over loopback TCP, and against cartridge faults.

#include "cardvault/core/pocket_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cardvault/tests/session_rig.h"
#include "cartsim/card/card_service.h"
#include "cartsim/pocketstation/kernel_rom.h"

namespace cardvault {
namespace {

using linktest::Way;
using test::ReadBack;
using test::SessionRig;
using test::TempFolder;

constexpr uint8_t POCKET_SLOT = 1;

// The default console (a PocketStation in slot 1), with `drop_after` set
// from the start: each connection's byte count starts with it.
cartsim::ConsoleOptions PocketOptions(uint32_t drop_after = 0) {
  cartsim::ConsoleOptions options;
  options.cards_in_memory = true;
  options.faults.drop_after = drop_after;
  return options;
}

cartsim::PocketStation& Device(SessionRig& rig) {
  return *static_cast<cartsim::CardService*>(rig.rig.console->Find(1))->PocketStationIn(POCKET_SLOT);
}

class PocketSessionTest : public ::testing::TestWithParam<Way> {};

TEST_P(PocketSessionTest, KernelRomFileIsTheWholeRom) {
  SessionRig rig(GetParam(), PocketOptions());
  ASSERT_TRUE(rig.rig.ok);
  ASSERT_TRUE(rig.List(false, POCKET_SLOT).status);
  EXPECT_TRUE(rig.session.PocketStationPresent());
  TempFolder folder;
  const std::string path = folder.Path("kernel.rom");
  std::atomic<uint32_t> read{0};
  auto claim = LinkClaim::Try(rig.rig.link);
  const base::Status status = DumpKernelRom(rig.session, POCKET_SLOT, path, &read);
  ASSERT_TRUE(status) << status.Failure().Message();
  const auto file = ReadBack(path);
  const auto rom = cartsim::MakeKernelRom();
  ASSERT_EQ(file.size(), 16384u);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), rom.begin()));
  EXPECT_EQ(read.load(), 16384u);
  EXPECT_TRUE(rig.session.CardListed());
}

TEST_P(PocketSessionTest, RewrittenSerialReadsBackAndStaysProgrammed) {
  SessionRig rig(GetParam(), PocketOptions());
  ASSERT_TRUE(rig.List(false, POCKET_SLOT).status);
  auto claim = LinkClaim::Try(rig.rig.link);
  const auto before = QuerySerialNumber(rig.session, POCKET_SLOT);
  ASSERT_TRUE(before) << before.Failure().Message();
  EXPECT_EQ(*before, 2345678u);
  struct Row {
    uint32_t number;
    uint32_t word;
  };
  for (const Row row : {Row{1234567, 0x4112D687}, Row{0, 0x41000000}, Row{16777215, 0x41FFFFFF}}) {
    const base::Status status = RewriteSerialNumber(rig.session, POCKET_SLOT, row.number);
    ASSERT_TRUE(status) << status.Failure().Message();
    const auto after = QuerySerialNumber(rig.session, POCKET_SLOT);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, row.number);
    rig.WithConsole([&](cartsim::Console&) {
      EXPECT_EQ(Device(rig).SerialWord(), row.word);
      EXPECT_EQ(Device(rig).LastRun(), cartsim::ArmOutcome::Returned);
    });
  }
  EXPECT_EQ(RewriteSerialNumber(rig.session, POCKET_SLOT, 16777216).Failure().Code(),
            base::ErrorCode::BadValue);
}

TEST_P(PocketSessionTest, ClockIsSetAndDisplayIsRead) {
  SessionRig rig(GetParam(), PocketOptions());
  ASSERT_TRUE(rig.List(false, POCKET_SLOT).status);
  auto claim = LinkClaim::Try(rig.rig.link);
  const LocalTime now{2023, 12, 31, 0, 23, 59, 58};
  ASSERT_TRUE(SetPocketClock(rig.session, POCKET_SLOT, now));
  rig.WithConsole([&](cartsim::Console&) {
    const cartsim::PocketDateTime t = Device(rig).ClockNow();
    EXPECT_EQ(t.year, 2023);
    EXPECT_EQ(t.month, 12u);
    EXPECT_EQ(t.day, 31u);
    EXPECT_EQ(t.weekday, 1u);
    EXPECT_EQ(t.hour, 23u);
    EXPECT_EQ(t.minute, 59u);
  });
  const auto picture = ReadDisplay(rig.rig.link, POCKET_SLOT);
  ASSERT_TRUE(picture) << picture.Failure().Message();
  EXPECT_GT(std::count_if(picture->begin(), picture->end(), [](uint8_t b) { return b != 0; }), 4)
      << "the clock shows";
}

TEST_P(PocketSessionTest, FailedDumpLeavesTheOldFileAndNoOther) {
  struct Row {
    const char* name;
    uint32_t drop_after;
    std::function<void(cartsim::Faults&)> fault;
  };
  const Row rows[] = {
      {"error status", 0, [](cartsim::Faults& f) { f.error_status = 0x0A00; }},
      {"bad checksum", 0, [](cartsim::Faults& f) { f.bad_checksum = true; }},
      {"no answer", 0, [](cartsim::Faults& f) { f.no_answer = true; }},
      {"dropped mid-dump", 5000, [](cartsim::Faults&) {}},
  };
  for (const Row& row : rows) {
    SessionRig rig(GetParam(), PocketOptions(row.drop_after), 300);
    ASSERT_TRUE(rig.List(false, POCKET_SLOT).status) << row.name;
    rig.WithFaults(row.fault);
    TempFolder folder;
    const std::string path = folder.Path("kernel.rom");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    ASSERT_TRUE(base::WriteFileAtomically(path, old));
    auto claim = LinkClaim::Try(rig.rig.link);
    const base::Status status = DumpKernelRom(rig.session, POCKET_SLOT, path);
    ASSERT_FALSE(status) << row.name;
    EXPECT_TRUE(IsLinkFailure(status.Failure())) << row.name << ": " << status.Failure().Message();
    EXPECT_EQ(ReadBack(path), old) << row.name;
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path("."))) ++entries;
    EXPECT_EQ(entries, 1u) << row.name << ": no temporary file left";
    EXPECT_FALSE(rig.session.CardListed()) << row.name;
  }
}

TEST_P(PocketSessionTest, RefusedExchangesFailEveryFunction) {
  // Slot 0 holds a plain card: the cartridge refuses PocketStation requests.
  SessionRig rig(GetParam(), PocketOptions());
  ASSERT_TRUE(rig.List(false, 0).status);
  auto claim = LinkClaim::Try(rig.rig.link);
  EXPECT_EQ(QuerySerialNumber(rig.session, 0).Failure().Code(), base::ErrorCode::Refused);
  EXPECT_EQ(SetPocketClock(rig.session, 0, LocalTime{}).Failure().Code(), base::ErrorCode::Refused);
  EXPECT_EQ(ReadDisplay(rig.rig.link, 0).Failure().Code(), base::ErrorCode::Refused);
  const base::Status rewrite = RewriteSerialNumber(rig.session, 0, 1234567);
  ASSERT_FALSE(rewrite);
  EXPECT_NE(rewrite.Failure().Message().find("PocketStation exchange"), std::string::npos);
  rig.WithConsole([&](cartsim::Console&) { EXPECT_EQ(Device(rig).SerialWord(), 0x41000000u | 2345678u); });
}

TEST_P(PocketSessionTest, RewriteStopsAtTheFirstFailedExchange) {
  // The connection breaks within the second write: the routine never runs.
  SessionRig rig(GetParam(), PocketOptions(450), 300);
  ASSERT_TRUE(rig.List(false, POCKET_SLOT).status);
  auto claim = LinkClaim::Try(rig.rig.link);
  ASSERT_FALSE(RewriteSerialNumber(rig.session, POCKET_SLOT, 1234567));
  rig.WithConsole([&](cartsim::Console&) {
    EXPECT_FALSE(Device(rig).LastRun().has_value());
    EXPECT_EQ(Device(rig).SerialWord(), 0x41000000u | 2345678u);
  });
}

INSTANTIATE_TEST_SUITE_P(Ways, PocketSessionTest, ::testing::Values(Way::BuiltIn, Way::Tcp),
                         [](const auto& info) { return linktest::WayName(info.param); });

} // namespace
} // namespace cardvault
