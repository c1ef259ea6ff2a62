/*
 * Drives a whole device through its link requests, with time stepped by hand and a blank card, and
 * compares replies, RAM, card and serial word with what each request should leave behind. Small
 * helpers build the request bytes, and a fixture owns the clock value, the card and the device.
 * Routines, both working and broken, are uploaded and run on the ARM core. The last test leaves
 * the device out and drives the flash controller directly.
 */
#include "cartsim/pocketstation/pocketstation.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/byte_io.h"
#include "cartsim/pocketstation/tests/serial_routine.h"

namespace cartsim {
namespace {

using test::SERIAL_ROUTINE;

// Lays instruction words out as little-endian bytes, the order in which they are uploaded to RAM.
std::vector<uint8_t> Words(std::span<const uint32_t> words) {
  std::vector<uint8_t> bytes;
  base::ByteWriter w(bytes);
  for (uint32_t word : words) w.WriteU32LE(word);
  return bytes;
}

// Asks for 128 bytes (0x80) in a 265-byte request, so the data fills reply bytes 9 to 136 and the
// rest stays zero. The device does not act on the values at 1 and 9.
std::vector<uint8_t> ReadRequest(uint32_t address) {
  std::vector<uint8_t> r(265, 0);
  r[0] = 0x5B;
  r[1] = 0x01;
  base::StoreU32LE(&r[3], address);
  r[7] = 0x80;
  r[9] = 0x01;
  return r;
}

// A word travels in a 17-byte request, anything else in one of 265, which leaves 256 bytes after
// the header. The length field is a single byte, so data must stay below 256 bytes. Byte 8 is
// echoed but has no effect on the write.
std::vector<uint8_t> WriteRequest(uint32_t address, std::span<const uint8_t> data) {
  std::vector<uint8_t> r(data.size() == 4 ? 17 : 265, 0);
  r[0] = 0x5C;
  r[1] = 0x01;
  base::StoreU32LE(&r[3], address);
  r[7] = static_cast<uint8_t>(data.size());
  r[8] = 0x06;
  std::copy(data.begin(), data.end(), r.begin() + 9);
  return r;
}

// The order of the members matters: ms and card are initialized before device, whose clock reads
// ms through the captured this. For the same reason a Fixture must stay where it was built; a
// copy's clock would still read the first one's ms.
struct Fixture {
  int64_t ms = 0;
  std::vector<uint8_t> card = std::vector<uint8_t>(131072, 0);
  PocketStation device{MakeOptions()};

  PocketStationOptions MakeOptions() {
    PocketStationOptions options;
    options.serial_word = 0x41000000u | 2345678u;
    options.trim = 0x2B;
    options.clock = [this] { return ms; };
    // Low enough that the routines which never return end quickly.
    options.step_limit = 200'000;
    return options;
  }

  std::vector<uint8_t> Read128(uint32_t address) {
    const auto reply = device.Exchange(ReadRequest(address), card).bytes;
    return {reply.begin() + 9, reply.begin() + 137};
  }
  // Pads with zeros to 4 or 128 bytes, the two sizes used for uploads here. Data beyond 128 bytes
  // would be cut off by the resize, so longer code has to be split by the caller.
  void Upload(uint32_t address, std::span<const uint8_t> data) {
    std::vector<uint8_t> padded(data.begin(), data.end());
    padded.resize(data.size() <= 4 ? 4 : 128, 0);
    device.Exchange(WriteRequest(address, padded), card);
  }
  // The whole serial rewrite, request by request.
  void RewriteSerial(uint32_t serial_word, const std::vector<uint8_t>& routine) {
    for (const auto& request : test::SerialRewriteRequests(serial_word, routine))
      device.Exchange(request, card);
  }
};

TEST(PocketStationTest, KernelRomDumpsWholeAndTheSameEveryTime) {
  Fixture f;
  std::vector<uint8_t> dump;
  // 128 reads of 128 bytes make 16384, the full 16 KiB.
  for (uint32_t k = 0; k < 128; ++k) {
    const auto chunk = f.Read128(KERNEL_ROM_BASE + 128 * k);
    dump.insert(dump.end(), chunk.begin(), chunk.end());
  }
  ASSERT_EQ(dump.size(), KERNEL_ROM_SIZE);
  EXPECT_TRUE(std::equal(dump.begin(), dump.end(), MakeKernelRom().begin()));
  // Words are little-endian, so byte 3 is the top byte of the first instruction, and 0xEA there is
  // ARM's unconditional branch.
  EXPECT_EQ(dump[3], 0xEA) << "reset vector is a branch";
  EXPECT_NE(std::count(dump.begin(), dump.end(), 0), static_cast<ptrdiff_t>(dump.size() / 2)) << "not blank";
}

TEST(PocketStationTest, ReadsSeeEachRegionAndZerosElsewhere) {
  Fixture f;
  // The XOR gives each of the 128 bytes a different value, so data shifted by even one byte would
  // show.
  for (size_t i = 0; i < 128; ++i) f.card[0x1000 + i] = static_cast<uint8_t>(i ^ 0x5A);
  const auto rom = MakeKernelRom();
  // Taken ahead of the reads, yet still equal to them, because the fixture's time stands still.
  const auto display = f.device.Display();
  struct Row {
    const char* name;
    uint32_t address;
    size_t first_mapped, mapped; // bytes of the 128 that come from `source`
    const uint8_t* source;
  };
  // The ROM row starts 64 bytes before the end: bytes 0 to 63 come from the ROM and bytes 64 to
  // 127 must read zero.
  const Row rows[] = {
      {"flash is the card", 0x08001000, 0, 128, &f.card[0x1000]},
      {"display", DISPLAY_ADDRESS, 0, 128, display.data()},
      {"end of ROM", KERNEL_ROM_BASE + KERNEL_ROM_SIZE - 64, 0, 64, &rom[KERNEL_ROM_SIZE - 64]},
      {"I/O reads zero", 0x06000000, 0, 0, nullptr},
      {"address wraps past 4 GiB", 0xFFFFFFC0, 0, 0, nullptr},
  };
  for (const Row& row : rows) {
    const auto got = f.Read128(row.address);
    for (size_t i = 0; i < 128; ++i) {
      const bool mapped = i >= row.first_mapped && i < row.first_mapped + row.mapped;
      ASSERT_EQ(got[i], mapped ? row.source[i - row.first_mapped] : 0) << row.name << " byte " << i;
    }
  }
}

TEST(PocketStationTest, WritesReachRamOnlyAndStopAtItsEnd) {
  Fixture f;
  std::vector<uint8_t> data(128);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x80 + i);
  // RAM ends at 0x800, so of 128 bytes written at 0x7C0 only 64 fit; the others are dropped
  // without failing the request.
  f.Upload(0x7C0, data);
  const auto ram = f.device.Ram();
  EXPECT_TRUE(std::equal(ram.begin() + 0x7C0, ram.end(), data.begin())) << "first 64 bytes land";
  f.Upload(KERNEL_ROM_BASE, data);
  f.Upload(0x08000000, data);
  const auto rom = MakeKernelRom();
  EXPECT_EQ(f.Read128(KERNEL_ROM_BASE), std::vector<uint8_t>(rom.begin(), rom.begin() + 128));
  EXPECT_EQ(f.card, std::vector<uint8_t>(131072, 0)) << "a write request never reaches flash";

  const uint8_t word[4] = {1, 2, 3, 4};
  f.Upload(0x104, word);
  EXPECT_EQ(base::LoadU32LE(&f.device.Ram()[0x104]), 0x04030201u);
}

TEST(PocketStationTest, ShortAndUnknownRequestsAreAnsweredWithTheirLength) {
  Fixture f;
  // Covers an empty request, a read without its address, a read and a write that announce 128
  // bytes they have no room for, a set-clock too short to hold a date, and an unknown kind.
  const std::vector<std::vector<uint8_t>> requests = {
      {},           {0x5B},       {0x5B, 1, 0, 0, 0, 0, 0, 0x80}, {0x5C, 1, 0, 0, 0, 0, 0, 0x80, 6, 0xEE},
      {0x5C, 0, 0}, {0x77, 1, 2},
  };
  for (const auto& request : requests) {
    const auto reply = f.device.Exchange(request, f.card);
    EXPECT_EQ(reply.bytes.size(), request.size());
  }
  // The write's address bytes are zero, so its single data byte lands at RAM 0, and the announced
  // length of 128 is cut to 1.
  EXPECT_EQ(f.device.Ram()[0], 0xEE) << "a 10-byte write carries one data byte";
  EXPECT_EQ(f.device.Ram()[1], 0);
}

TEST(PocketStationTest, QueryReportsSerialAndClockSetByRequest) {
  Fixture f;
  // Bytes 4 to 7 read as 0x20231231 and bytes 8 to 11 as 0x01235958, two seconds before the new
  // year.
  const std::vector<uint8_t> set = {0x5C, 0, 0, 0, 0x31, 0x12, 0x23, 0x20, 0x58, 0x59, 0x23, 0x01};
  f.device.Exchange(set, f.card);
  f.ms += 2000;
  std::vector<uint8_t> query(20, 0);
  query[0] = 0x5A;
  const auto reply = f.device.Exchange(query, f.card).bytes;
  ASSERT_EQ(reply.size(), 20u);
  // The serial number takes the low 24 bits; the top byte of the word is checked separately below.
  EXPECT_EQ(reply[8] | reply[9] << 8 | reply[10] << 16, 2345678);
  EXPECT_EQ(reply[11], 0x41);
  EXPECT_EQ(base::LoadU32LE(&reply[12]), 0x20240101u);
  EXPECT_EQ(base::LoadU32LE(&reply[16]), 0x02000000u) << "Monday, midnight";

  // The date here is 0x20230230. Had it been accepted, the year would have gone back to 2023.
  const std::vector<uint8_t> bad = {0x5C, 0, 0, 0, 0x30, 0x02, 0x23, 0x20, 0, 0, 0, 1};
  f.device.Exchange(bad, f.card);
  EXPECT_EQ(f.device.ClockNow().year, 2024) << "30 February leaves the clock alone";
}

TEST(PocketStationTest, DisplayMovesWithTimeAndShowsTheClock) {
  Fixture f;
  const auto first = f.Read128(DISPLAY_ADDRESS);
  EXPECT_EQ(f.Read128(DISPLAY_ADDRESS), first) << "same instant, same picture";
  // Too short to change the clock digits or the second marker, so the ball alone makes the
  // difference: step 3 moves it from (1, 28) to (4, 22).
  f.ms += 300;
  EXPECT_NE(f.Read128(DISPLAY_ADDRESS), first) << "a live view shows motion";
  // 00:00 at start: the top bar of the first '0' digit at (7..9, 4).
  const auto picture = f.device.Display();
  EXPECT_TRUE(DisplayPixel(picture, 7, 4) && DisplayPixel(picture, 9, 4));
  EXPECT_FALSE(DisplayPixel(picture, 8, 5)) << "inside of the 0";
}

TEST(PocketStationTest, UploadedRoutineProgramsTheSerial) {
  Fixture f;
  const auto routine = Words(SERIAL_ROUTINE);
  ASSERT_GT(routine.size(), 124u) << "the routine must straddle the two uploads";
  f.RewriteSerial(0x4112D687, routine);
  EXPECT_EQ(f.device.LastRun(), ArmOutcome::Returned);
  EXPECT_EQ(f.device.SerialWord(), 0x4112D687u);

  std::vector<uint8_t> query(20, 0);
  query[0] = 0x5A;
  const auto reply = f.device.Exchange(query, f.card).bytes;
  // The low three bytes of 0x4112D687, lowest first.
  EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 8, reply.begin() + 11),
            (std::vector<uint8_t>{0x87, 0xD6, 0x12}));
  EXPECT_EQ(f.card, std::vector<uint8_t>(131072, 0)) << "the card memory is not touched";
}

TEST(PocketStationTest, BrokenRoutinesEndCleanlyAndLeaveTheSerial) {
  const std::vector<uint32_t> serial_prefix(SERIAL_ROUTINE, SERIAL_ROUTINE + 12); // up to the unlock
  // The tails store through r5, r6 and r8 without loading them first, so they depend on the
  // registers the prefix sets up and cannot run by themselves.
  auto with_tail = [&](std::initializer_list<uint32_t> tail) {
    std::vector<uint32_t> words = serial_prefix;
    words.insert(words.end(), tail);
    return words;
  };
  struct Row {
    const char* name;
    std::vector<uint32_t> code;
    ArmOutcome outcome;
  };
  // The outcome tells the kinds of failure apart: a branch to itself uses up the step limit, a bad
  // instruction or access is a fault, and a refused flash store goes unnoticed by the routine,
  // which returns normally.
  const Row rows[] = {
      {"endless loop", {0xeafffffe}, ArmOutcome::StepLimit},
      {"undefined instruction", {0xe7f000f0}, ArmOutcome::Fault},
      {"store to ROM", {0xe3a00301, 0xe5800000}, ArmOutcome::Fault}, // mov r0,#0x04000000; str r0,[r0]
      {"jump to nowhere", {0xe3a0f202}, ArmOutcome::Fault},          // mov pc,#0x20000000
      // Unlock out of order (0xFF55 first), then try to program the serial word.
      {"wrong unlock order",
       with_tail({0xe3a07cff, 0xe3877055, 0xe18570b8, 0xe3a07cff, 0xe38770aa, 0xe18570b6, 0xe3a07cff,
                  0xe38770a0, 0xe18570b6, 0xe1c510b0, 0xe12fff1e}),
       ArmOutcome::Returned},
      // Unlock properly and then spin with the flash open: the run must close it.
      {"stuck while programming",
       with_tail({0xe3a07cff, 0xe38770aa, 0xe18570b6, 0xe3a07cff, 0xe3877055, 0xe18570b8, 0xe3a07cff,
                  0xe38770a0, 0xe18570b6, 0xeafffffe}),
       ArmOutcome::StepLimit},
  };
  for (const Row& row : rows) {
    // A new device for each row, so that the serial word starts from the default and no earlier
    // routine is left in RAM.
    Fixture f;
    f.RewriteSerial(0x41ABCDEF, Words(row.code));
    EXPECT_EQ(f.device.LastRun(), row.outcome) << row.name;
    EXPECT_EQ(f.device.SerialWord(), 0x41000000u | 2345678u) << row.name;
    // Whatever happened, a later proper routine still works.
    f.RewriteSerial(0x41000001, Words(SERIAL_ROUTINE));
    EXPECT_EQ(f.device.SerialWord(), 0x41000001u) << row.name;
  }
}

// Three halfword stores unlock programming: 0xFFAA at 0x55AA, 0xFF55 at 0x2A54, then 0xFFA0 at
// 0x55AA. The store after them is the one that programs. The rows vary the control value and spoil
// the sequence one step at a time.
TEST(FlashControllerTest, ProgramsOnlyAfterTheFullUnlock) {
  struct Store {
    uint32_t offset, value;
  };
  struct Row {
    const char* name;
    uint32_t control;
    std::vector<Store> stores;
    uint16_t id0, card0; // halfword 0 of the ID sector and of the card afterwards
  };
  // By the expected results, control bit 0 enables programming and 0x40 picks the ID sector over
  // the card: 0x41 changes the ID sector, 0x01 the card, and 0x40 alone neither.
  const Row rows[] = {
      {"ID sector", 0x41, {{0x55AA, 0xFFAA}, {0x2A54, 0xFF55}, {0x55AA, 0xFFA0}, {0, 0x1234}}, 0x1234, 0},
      {"card memory",
       0x01,
       {{0x55AA, 0xFFAA}, {0x2A54, 0xFF55}, {0x55AA, 0xFFA0}, {0, 0x1234}},
       0xBEEF,
       0x1234},
      {"not enabled", 0x40, {{0x55AA, 0xFFAA}, {0x2A54, 0xFF55}, {0x55AA, 0xFFA0}, {0, 0x1234}}, 0xBEEF, 0},
      {"no unlock", 0x41, {{0, 0x1234}}, 0xBEEF, 0},
      {"step missing", 0x41, {{0x55AA, 0xFFAA}, {0x55AA, 0xFFA0}, {0, 0x1234}}, 0xBEEF, 0},
      {"wrong address", 0x41, {{0x55AA, 0xFFAA}, {0x2A55, 0xFF55}, {0x55AA, 0xFFA0}, {0, 0x1234}}, 0xBEEF, 0},
      {"restart after a slip",
       0x41,
       {{0x55AA, 0xFFAA}, {0x1111, 0}, {0x55AA, 0xFFAA}, {0x2A54, 0xFF55}, {0x55AA, 0xFFA0}, {0, 0x1234}},
       0x1234,
       0},
  };
  for (const Row& row : rows) {
    FlashController flash;
    std::vector<uint8_t> card(131072, 0);
    // A value that differs from both the stored 0x1234 and the card's zeros, so an untouched ID
    // sector can be recognised.
    base::StoreU16LE(flash.MutableIdSector().data(), 0xBEEF);
    flash.WriteControl(row.control);
    for (const Store& s : row.stores) flash.Write(s.offset, 2, s.value, card);
    EXPECT_EQ(base::LoadU16LE(flash.IdSector().data()), row.id0) << row.name;
    EXPECT_EQ(base::LoadU16LE(card.data()), row.card0) << row.name;
    // The ready flag has to follow control bit 0 alone, whether or not the unlock succeeded.
    EXPECT_EQ((flash.ReadControl() & FlashController::CONTROL_READY) != 0, (row.control & 1) != 0)
        << row.name;
    flash.WriteControl(0);
    // No row stores at offset 2, so anything other than zero there could only come from this late
    // store.
    flash.Write(2, 2, 0x7777, card);
    EXPECT_EQ(base::LoadU16LE(&card[2]), 0) << row.name << ": closed after control 0";
  }
}

} // namespace
} // namespace cartsim
