/*
 * Answers each link request with a reply of the same length, choosing the work by the request's
 * first byte. Reads look an address up in a table of regions, while writes reach RAM alone. A
 * routine runs on the ARM core against RAM, ROM and a display picture, and Bus carries its I/O and
 * flash accesses to the flash controller and the card. The serial word lives in the controller's
 * ID sector, so queries and the state file report whatever a routine last programmed there.
 */
#include "cartsim/pocketstation/pocketstation.h"

#include <algorithm>

#include "base/byte_io.h"
#include "base/file_io.h"
#include "cartsim/pocketstation/pocket_state.h"

namespace cartsim {
namespace {

constexpr size_t ADDRESS_OFFSET = 3;
constexpr size_t LENGTH_OFFSET = 7;
constexpr size_t DATA_OFFSET = 9;
constexpr size_t QUERY_SERIAL_OFFSET = 8;
constexpr size_t QUERY_DATE_OFFSET = 12;
constexpr size_t QUERY_TIME_OFFSET = 16;
constexpr size_t CLOCK_DATE_OFFSET = 4;
constexpr size_t CLOCK_TIME_OFFSET = 8;
constexpr uint8_t WRITE_MEMORY = 0x01;
constexpr size_t SERIAL_OFFSET = 0; // in the ID sector
constexpr size_t TRIM_OFFSET = 8;

// Copies `value` into reply[offset..offset+4) as far as the reply reaches.
void PutU32(std::vector<uint8_t>& reply, size_t offset, uint32_t value) {
  // Checked byte by byte: a 10-byte query gets the two low serial bytes at 8 and 9, and no date or
  // time.
  for (size_t i = 0; i < 4 && offset + i < reply.size(); ++i)
    reply[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// Built on the stack for a single run; it only borrows the device and the card, so both must
// outlive that run. I/O offsets it does not know read 0 and ignore writes.
class PocketStation::Bus : public ArmBus {
public:
  Bus(PocketStation& device, std::span<uint8_t> card) : m_device(device), m_card(card) {}

  uint32_t ReadIo(uint32_t offset, unsigned) override {
    if (offset == IO_FLASH_CONTROL) return m_device.m_flash.ReadControl();
    if (offset == IO_FLASH_TRIM) return m_device.m_trim;
    return 0;
  }
  void WriteIo(uint32_t offset, unsigned, uint32_t value) override {
    if (offset == IO_FLASH_CONTROL) m_device.m_flash.WriteControl(value);
  }
  uint32_t ReadFlash(uint32_t offset, unsigned size) override {
    return m_device.m_flash.Read(offset, size, m_card);
  }
  void WriteFlash(uint32_t offset, unsigned size, uint32_t value) override {
    m_device.m_flash.Write(offset, size, value, m_card);
  }

private:
  PocketStation& m_device;
  std::span<uint8_t> m_card;
};

// The serial word is stored straight into the ID sector, with no unlock sequence. The trim
// register has 0x1C0 set above the six trim bits, so 0x2B reads as 0x1EB, while the ID sector
// holds just 0x2B. With an offset of 100 and a wall clock of 1,700,000,000 the device starts at
// 1,700,000,100.
PocketStation::PocketStation(PocketStationOptions options)
    : m_clock(std::move(options.clock)), m_state_path(std::move(options.state_path)),
      m_wall_seconds(options.wall_seconds ? std::move(options.wall_seconds) : WallClockSeconds),
      m_trim(0x1C0u | (options.trim & 0x3Fu)), m_step_limit(options.step_limit), m_rom(MakeKernelRom()) {
  auto id = m_flash.MutableIdSector();
  base::StoreU32LE(&id[SERIAL_OFFSET], options.serial_word);
  base::StoreU16LE(&id[TRIM_OFFSET], options.trim & 0x3F);
  if (options.clock_offset) m_clock.SetSeconds(m_wall_seconds() + *options.clock_offset);
}

// Having no state file counts as success, so such a device never reports state_not_saved. The
// offset is worked out afresh from both clocks at each save.
bool PocketStation::SaveState() const {
  if (m_state_path.empty()) return true;
  const PocketState state{SerialWord(), m_clock.Seconds() - m_wall_seconds()};
  return base::WriteFileAtomically(m_state_path, EncodePocketState(state)).Ok();
}

uint32_t PocketStation::SerialWord() const { return base::LoadU32LE(&m_flash.IdSector()[SERIAL_OFFSET]); }

std::array<uint8_t, DISPLAY_BYTES> PocketStation::Display() const {
  return RenderDisplay(m_clock.Now(), m_clock.Milliseconds());
}

void PocketStation::ReadMemory(uint32_t address, std::span<uint8_t> out,
                               std::span<const uint8_t> card) const {
  // A named local, because the region table keeps a span into it; all bytes of one read come from
  // the same picture.
  const auto display = Display();
  struct Region {
    uint32_t base;
    std::span<const uint8_t> bytes;
  };
  const Region regions[] = {
      {0, m_ram}, {KERNEL_ROM_BASE, m_rom}, {FLASH_BASE, card}, {DISPLAY_ADDRESS, display}};
  for (size_t i = 0; i < out.size(); ++i) {
    // 64-bit arithmetic keeps a read near the top of the address space from wrapping round into
    // RAM: 0xFFFFFFC0 + 64 is 0x100000000, which lies in no region.
    const uint64_t a = uint64_t{address} + i;
    out[i] = 0;
    for (const Region& r : regions)
      if (a >= r.base && a - r.base < r.bytes.size()) out[i] = r.bytes[a - r.base];
  }
}

void PocketStation::WriteMemory(uint32_t address, std::span<const uint8_t> data) {
  for (size_t i = 0; i < data.size(); ++i)
    if (uint64_t a = uint64_t{address} + i; a < m_ram.size()) m_ram[a] = data[i];
}

bool PocketStation::RunRoutine(std::span<uint8_t> card) {
  const uint32_t entry = base::LoadU32LE(&m_ram[ENTRY_POINTER]);
  // Drawn once before the run, so the routine sees a still picture however long it runs.
  const auto display = Display();
  Bus bus(*this, card);
  m_last_run = RunArmRoutine(entry, ArmMemory{m_ram, m_rom, display}, bus, m_step_limit);
  // A routine that stops half way must not leave the flash open for writing.
  m_flash.WriteControl(0);
  return m_flash.TakeCardWritten();
}

PocketReply PocketStation::Exchange(std::span<const uint8_t> request, std::span<uint8_t> card) {
  PocketReply reply;
  reply.bytes.assign(request.size(), 0);
  if (request.empty()) return reply;
  auto& out = reply.bytes;
  // A field that the request does not hold in full reads as 0.
  auto field = [&](size_t offset) -> uint32_t {
    return offset + 4 <= request.size() ? base::LoadU32LE(&request[offset]) : 0;
  };
  const size_t header = std::min(request.size(), DATA_OFFSET);
  switch (static_cast<PocketRequest>(request[0])) {
  case PocketRequest::Query: {
    out[0] = request[0];
    PutU32(out, QUERY_SERIAL_OFFSET, SerialWord());
    const PocketDateTime now = m_clock.Now();
    PutU32(out, QUERY_DATE_OFFSET, EncodeClockDate(now));
    PutU32(out, QUERY_TIME_OFFSET, EncodeClockTime(now));
    break;
  }
  case PocketRequest::ReadMemory: {
    std::copy_n(request.begin(), header, out.begin());
    if (request.size() <= DATA_OFFSET) break;
    // A 10-byte request that asks for 128 bytes gets one, since only one byte follows the header.
    const size_t length = std::min<size_t>(request[LENGTH_OFFSET], request.size() - DATA_OFFSET);
    ReadMemory(field(ADDRESS_OFFSET), std::span<uint8_t>(out).subspan(DATA_OFFSET, length), card);
    break;
  }
  case PocketRequest::Write:
    std::copy_n(request.begin(), header, out.begin());
    // Any second byte other than 1 means set clock, and that needs at least 12 bytes.
    if (request.size() > 1 && request[1] == WRITE_MEMORY) {
      if (request.size() <= DATA_OFFSET) break;
      const size_t length = std::min<size_t>(request[LENGTH_OFFSET], request.size() - DATA_OFFSET);
      WriteMemory(field(ADDRESS_OFFSET), request.subspan(DATA_OFFSET, length));
    } else if (request.size() >= CLOCK_TIME_OFFSET + 4) {
      // A date or time that does not exist leaves the clock as it was.
      if (auto t = DecodeClock(field(CLOCK_DATE_OFFSET), field(CLOCK_TIME_OFFSET))) {
        m_clock.Set(*t);
        reply.state_not_saved = !SaveState();
      }
    }
    break;
  case PocketRequest::RunRoutine:
    out[0] = request[0];
    reply.card_written = RunRoutine(card);
    // Saved after every run, however it ended, since the routine may have reprogrammed the serial
    // word.
    reply.state_not_saved = !SaveState();
    break;
  default:
    break;
  }
  return reply;
}

} // namespace cartsim
