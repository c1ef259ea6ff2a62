// The PocketStation's state file: its layout, damaged files, and a device
// that keeps its serial word and clock across a restart.

#include "cartsim/pocketstation/pocket_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "base/file_io.h"
#include "cartsim/pocketstation/pocketstation.h"
#include "cartsim/pocketstation/tests/serial_routine.h"

namespace cartsim {
namespace {

TEST(PocketStateTest, LayoutAndDamagedFiles) {
  const PocketState state{0x4112D687, -86400 * 365}; // offset 0xFFFFFFFFFE1ECC80
  const auto bytes = EncodePocketState(state);
  const std::vector<uint8_t> expected = {'P',  'K',  'S',  'T',  0x87, 0xD6, 0x12, 0x41,
                                         0x80, 0xCC, 0x1E, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(bytes, expected);
  const auto back = DecodePocketState(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, state);

  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  auto far = bytes;
  far[15] = 0x7F; // an offset of thousands of years
  auto wrong_magic = bytes;
  wrong_magic[0] = 'X';
  const Row damaged[] = {{"empty", {}},
                         {"short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
                         {"long",
                          [&] {
                            auto b = bytes;
                            b.push_back(0);
                            return b;
                          }()},
                         {"magic", wrong_magic},
                         {"offset", far}};
  for (const Row& row : damaged) {
    const auto decoded = DecodePocketState(row.bytes);
    ASSERT_FALSE(decoded) << row.name;
    EXPECT_EQ(decoded.Failure().Code(), base::ErrorCode::BadFormat) << row.name;
  }
}

TEST(PocketStateTest, SerialAndClockSurviveARestart) {
  char folder[] = "/tmp/pocket-state-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/pk.state";
  int64_t ms = 0;
  int64_t wall = 1'700'000'000;
  std::vector<uint8_t> card(131072, 0);
  PocketStationOptions options;
  options.clock = [&] { return ms; };
  options.wall_seconds = [&] { return wall; };
  options.state_path = path;
  {
    PocketStation device(options);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing changed yet";
    // Set the clock to 2023-12-31 23:59:58 (BCD), then rewrite the serial.
    std::vector<uint8_t> clock = {0x5C, 0, 0, 0, 0x31, 0x12, 0x23, 0x20, 0x58, 0x59, 0x23, 0x01};
    EXPECT_FALSE(device.Exchange(clock, card).state_not_saved);
    const auto routine = test::CodeBytes(test::SERIAL_ROUTINE, std::size(test::SERIAL_ROUTINE));
    for (const auto& request : test::SerialRewriteRequests(0x4112D687, routine))
      EXPECT_FALSE(device.Exchange(request, card).state_not_saved);
    ASSERT_EQ(device.SerialWord(), 0x4112D687u);
  }
  // An hour later on the host, the device starts again from its file.
  wall += 3600;
  const auto file = base::ReadWholeFile(path, 64);
  ASSERT_TRUE(file);
  const auto state = DecodePocketState(*file);
  ASSERT_TRUE(state);
  options.serial_word = state->serial_word;
  options.clock_offset = state->clock_offset;
  PocketStation again(options);
  EXPECT_EQ(again.SerialWord(), 0x4112D687u);
  const PocketDateTime t = again.ClockNow();
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 1u);
  EXPECT_EQ(t.day, 1u);
  EXPECT_EQ(t.hour, 0u);
  EXPECT_EQ(t.minute, 59u);
  EXPECT_EQ(t.second, 58u);

  // A state file that cannot be written is reported with the reply.
  std::filesystem::remove_all(folder);
  std::vector<uint8_t> clock = {0x5C, 0, 0, 0, 0x01, 0x01, 0x00, 0x20, 0, 0, 0, 0x07};
  EXPECT_TRUE(again.Exchange(clock, card).state_not_saved);
}

} // namespace
} // namespace cartsim
