// The serial routine as built (assembled from device/serial_routine.s) run
// on the emulated ARM core: every store it makes, in order, and the serial
// word it leaves in the flash's ID sector.

#include <gtest/gtest.h>

#include <vector>

#include "base/byte_io.h"
#include "cardvault/core/pocket_requests.h"
#include "cartsim/pocketstation/arm_runner.h"
#include "cartsim/pocketstation/flash_controller.h"
#include "cartsim/pocketstation/kernel_rom.h"

namespace cardvault {
namespace {

struct Access {
  char kind; // 'r' I/O read, 'w' I/O write, 'f' flash store
  uint32_t offset;
  unsigned size;
  uint32_t value;
  bool operator==(const Access&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Access& a) {
  return out << a.kind << " " << std::hex << a.offset << "/" << a.size << " = " << a.value;
}

// Records what the routine does on the bus and answers like the device: a
// flash controller behind the flash window, the trim value in I/O 0x308.
class RecordingBus : public cartsim::ArmBus {
public:
  uint32_t ReadIo(uint32_t offset, unsigned size) override {
    const uint32_t value = offset == 0x10 ? flash.ReadControl() : offset == 0x308 ? 0x1C0 | trim : 0;
    accesses.push_back({'r', offset, size, value});
    return value;
  }
  void WriteIo(uint32_t offset, unsigned size, uint32_t value) override {
    accesses.push_back({'w', offset, size, value});
    if (offset == 0x10) flash.WriteControl(value);
  }
  uint32_t ReadFlash(uint32_t offset, unsigned size) override { return flash.Read(offset, size, card); }
  void WriteFlash(uint32_t offset, unsigned size, uint32_t value) override {
    accesses.push_back({'f', offset, size, value & 0xFFFF});
    flash.Write(offset, size, value, card);
  }

  uint32_t trim = 0x2B;
  cartsim::FlashController flash;
  std::vector<uint8_t> card = std::vector<uint8_t>(131072, 0);
  std::vector<Access> accesses;
};

TEST(SerialRoutineTest, ProgramsTheSerialWithTheUnlockSequenceInOrder) {
  std::vector<uint8_t> ram(2048, 0);
  const auto writes = SerialWriteRequests(SerialWord(1234567));
  std::copy(writes[0].begin() + 9, writes[0].begin() + 137, ram.begin() + 0x600);
  std::copy(writes[1].begin() + 9, writes[1].begin() + 137, ram.begin() + 0x680);
  const auto rom = cartsim::MakeKernelRom();
  const std::array<uint8_t, 128> display{};
  RecordingBus bus;

  ASSERT_EQ(cartsim::RunArmRoutine(0x604, {ram, rom, display}, bus), cartsim::ArmOutcome::Returned);

  // Stores in the order the device needs them; the ready polls in between
  // are reads of 0x10 that end when bit 2 is set.
  std::vector<Access> stores;
  for (const Access& a : bus.accesses)
    if (a.kind != 'r') stores.push_back(a);
  const std::vector<Access> expected = {
      {'w', 0x10, 4, 0x41},     {'f', 0x55AA, 2, 0xFFAA}, {'f', 0x2A54, 2, 0xFF55}, {'f', 0x55AA, 2, 0xFFA0},
      {'f', 0x0000, 2, 0xD687}, {'f', 0x0002, 2, 0x4112}, {'f', 0x0008, 2, 0x2B},   {'w', 0x10, 4, 0},
  };
  EXPECT_EQ(stores, expected);
  ASSERT_FALSE(bus.accesses.empty());
  EXPECT_EQ(bus.accesses.front(), (Access{'r', 0x308, 4, 0x1EB})) << "trim read first";
  const Access& last_poll = bus.accesses[bus.accesses.size() - 2];
  EXPECT_EQ(last_poll.kind, 'r');
  EXPECT_EQ(last_poll.offset, 0x10u);
  EXPECT_TRUE(last_poll.value & 4) << "ends only once ready";

  EXPECT_EQ(base::LoadU32LE(bus.flash.IdSector().data()), 0x4112D687u);
  EXPECT_EQ(base::LoadU16LE(bus.flash.IdSector().data() + 8), 0x2Bu);
  EXPECT_EQ(std::count(bus.card.begin(), bus.card.end(), 0), 131072) << "card memory untouched";
}

} // namespace
} // namespace cardvault
