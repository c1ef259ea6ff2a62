// What a cartridge answers is outside input: the listing (counts, records,
// flags, icons), the card change poll, a save upload and the PocketStation
// exchanges (serial query, display read, kernel ROM read), fed with any
// replies, end in a result without reading or writing past a buffer.
//
// Input: one chunk per card command, a length byte and that many reply
// bytes; the commands take their chunks in the order they come.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "cardvault/core/card_session.h"
#include "cardvault/core/pocket_commands.h"
#include "cardvault/core/pocket_requests.h"
#include "cartsim/default_console.h"
#include "link/builtin_console.h"

namespace {

class ReplyService final : public cartsim::Service {
public:
  void Load(const uint8_t* data, size_t size) {
    m_data.assign(data, data + size);
    m_at = 0;
  }

  void Run(uint8_t code, cartsim::FirmwarePort& port) override {
    uint8_t slot = 0;
    if (!port.ReadByte(slot)) return;
    if (code == 0x14) {
      uint16_t frame = 0;
      uint32_t count = 0;
      if (!port.ReadWord(frame) || !port.ReadDWord(count)) return;
    } else if (code == 0x19) {
      uint8_t byte = 1;
      for (int i = 0; i < 64 && byte != 0; ++i)
        if (!port.ReadByte(byte)) return;
      uint32_t length = 0;
      if (!port.ReadDWord(length)) return;
    } else if (code == 0x1E) {
      uint16_t length = 0;
      if (!port.ReadWord(length)) return;
      uint8_t byte = 0;
      for (uint32_t i = 0; i < length; ++i)
        if (!port.ReadByte(byte)) return;
      uint16_t checksum = 0;
      if (!port.ReadWord(checksum)) return;
    } else if (code == 0x18 || code == 0x1A) {
      uint8_t number = 0;
      if (!port.ReadByte(number)) return;
    }
    if (m_at >= m_data.size()) return;
    const size_t wanted = m_data[m_at++];
    const size_t length = std::min(wanted, m_data.size() - m_at);
    port.WriteBytes(std::span(m_data).subspan(m_at, length));
    m_at += length;
  }

private:
  std::vector<uint8_t> m_data;
  size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ReplyService* s_service = nullptr;
  static comms::LinkRecord* s_link = nullptr;
  static std::shared_ptr<cartsim::Console> s_console = [] {
    std::shared_ptr<cartsim::Console> console = std::move(*cartsim::BuildDefaultConsole({}));
    console->firmware_timeout_ms = 5;
    auto service = std::make_unique<ReplyService>();
    s_service = service.get();
    console->Install(1, std::move(service));
    s_link = new comms::LinkRecord;
    comms::PortSettings settings;
    settings.timeout_ms = 1;
    comms::AttachConsole(*s_link, console);
    comms::UsePortSettings(*s_link, settings);
    comms::SetCommsPort(*s_link);
    return console;
  }();
  {
    std::lock_guard lock(s_console->Mutex());
    s_service->Load(data, size);
  }
  cardvault::CardSession session(*s_link);
  const cardvault::Listing listing = session.List(0, true);
  if (listing.records.size() > base::CARD_DATA_BLOCKS) __builtin_trap();
  if (!listing.icons.empty() && listing.icons.size() != listing.records.size()) __builtin_trap();
  (void)session.PollCardChange(0);
  std::vector<uint8_t> file(cardfile::NAME_HEADER_SIZE + base::CARD_BLOCK_SIZE, 0);
  file[0] = 'A';
  file[cardfile::NAME_HEADER_SIZE] = 'S';
  file[cardfile::NAME_HEADER_SIZE + 1] = 'C';
  const auto save = cardvault::CheckSaveFile(file);
  // Over the first listed save, checked against the directory read again.
  (void)session.UploadFile(0, *save, cardvault::ListedAt(listing.records, uint8_t{0}));
  const auto serial = cardvault::QuerySerialNumber(session, 1);
  if (serial && *serial > cardvault::MAX_SERIAL_NUMBER) __builtin_trap();
  (void)cardvault::ReadDisplay(*s_link, 1);
  const auto rom = cardvault::ReadKernelRom(session, 1);
  if (rom && rom->size() != cardvault::KERNEL_ROM_BYTES) __builtin_trap();
  return 0;
}
