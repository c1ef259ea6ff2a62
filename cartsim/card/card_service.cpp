#include "cartsim/card/card_service.h"

#include <filesystem>
#include <vector>

#include "base/file_io.h"
#include "cartsim/card/directory_record.h"

namespace cartsim {
namespace {

// Longest file name the PC may send before its NUL; the directory keeps 20
// characters, longer names are read whole and then refused.
constexpr size_t MAX_NAME_BYTES = 255;

uint16_t StatusOf(CardError error) {
  switch (error) {
  case CardError::None:
    return STATUS_OK;
  case CardError::BadFileNumber:
    return STATUS_BAD_ARGUMENT;
  case CardError::BadName:
    return STATUS_BAD_NAME;
  case CardError::NameExists:
    return STATUS_NAME_EXISTS;
  case CardError::BadLength:
    return STATUS_BAD_LENGTH;
  case CardError::NoSpace:
    return STATUS_NO_SPACE;
  case CardError::BrokenFile:
    return STATUS_BROKEN_FILE;
  }
  return STATUS_BAD_ARGUMENT;
}

// "card.mcd: a card image is 131072 bytes, this file has 4096"
std::string WrongSizeMessage(const std::string& path, const std::string& size) {
  return path + ": a card image is " + std::to_string(CARD_SIZE) + " bytes, this file has " + size;
}

bool RangeFits(uint32_t start_frame, uint32_t count) {
  return uint64_t{start_frame} * CARD_FRAME_SIZE + count <= CARD_SIZE;
}

} // namespace

base::Result<std::unique_ptr<CardService>> CardService::Create(const Console& console,
                                                               const CardServiceOptions& options) {
  auto service = std::make_unique<CardService>(console, options.in_memory);
  for (size_t i = 0; i < SLOTS; ++i) {
    const CardSlotSetup& setup = options.slots[i];
    if (!setup.inserted) continue;
    MemoryCard card;
    std::error_code ec;
    if (!setup.image_path.empty() && std::filesystem::exists(setup.image_path, ec)) {
      // The size is checked before reading, so that a file of any length is
      // refused with what it holds, and a large one is not read at all.
      std::error_code size_ec;
      const uintmax_t size = std::filesystem::is_regular_file(setup.image_path, size_ec)
                                 ? std::filesystem::file_size(setup.image_path, size_ec)
                                 : CARD_SIZE;
      if (!size_ec && size != CARD_SIZE)
        return base::Error(base::ErrorCode::BadFormat,
                           WrongSizeMessage(setup.image_path, std::to_string(size)));
      // One byte more than a card, so that a longer file is told apart.
      const auto bytes = base::ReadWholeFile(setup.image_path, CARD_SIZE + 1);
      if (!bytes) return bytes.Failure();
      auto loaded = MemoryCard::FromImage(*bytes);
      if (!loaded) {
        return base::Error(base::ErrorCode::BadFormat,
                           WrongSizeMessage(setup.image_path, bytes->size() > CARD_SIZE
                                                                  ? "more than " + std::to_string(CARD_SIZE)
                                                                  : std::to_string(bytes->size())));
      }
      card = std::move(*loaded);
    }
    std::unique_ptr<PocketStation> device;
    if (setup.pocketstation) device = std::make_unique<PocketStation>(options.pocketstation);
    service->m_slots[i] = Slot{std::move(card), std::move(device), setup.image_path, false, 0};
  }
  return service;
}

CardService::~CardService() { Flush(); }

void CardService::Place(size_t slot, MemoryCard card, std::unique_ptr<PocketStation> device,
                        std::string image_path) {
  if (slot >= SLOTS) return;
  Slot& s = m_slots[slot];
  const bool occupied = s.card.has_value();
  if (occupied) FlushSlot(s);
  s.card = std::move(card);
  s.pocketstation = std::move(device);
  s.image_path = std::move(image_path);
  s.dirty = false;
  s.events |= occupied ? CARD_REPLACED : CARD_INSERTED;
}

void CardService::InsertCard(size_t slot, MemoryCard card, std::string image_path) {
  Place(slot, std::move(card), nullptr, std::move(image_path));
}

void CardService::InsertPocketStation(size_t slot, MemoryCard card, PocketStationOptions options,
                                      std::string image_path) {
  Place(slot, std::move(card), std::make_unique<PocketStation>(std::move(options)), std::move(image_path));
}

void CardService::RemoveCard(size_t slot) {
  if (slot >= SLOTS || !m_slots[slot].card) return;
  Slot& s = m_slots[slot];
  FlushSlot(s);
  s.card.reset();
  s.pocketstation.reset();
  s.image_path.clear();
  s.events |= CARD_REMOVED;
}

const MemoryCard* CardService::Card(size_t slot) const {
  return slot < SLOTS && m_slots[slot].card ? &*m_slots[slot].card : nullptr;
}

MemoryCard* CardService::Card(size_t slot) {
  return slot < SLOTS && m_slots[slot].card ? &*m_slots[slot].card : nullptr;
}

PocketStation* CardService::PocketStationIn(size_t slot) {
  return slot < SLOTS ? m_slots[slot].pocketstation.get() : nullptr;
}

bool CardService::FlushSlot(Slot& slot) {
  if (!slot.dirty || !slot.card) return true;
  if (m_in_memory || slot.image_path.empty()) {
    slot.dirty = false;
    return true;
  }
  if (!base::WriteFileAtomically(slot.image_path, slot.card->Bytes())) return false;
  slot.dirty = false;
  return true;
}

bool CardService::Flush() {
  bool ok = true;
  for (Slot& slot : m_slots) ok = FlushSlot(slot) && ok;
  return ok;
}

uint16_t CardService::Commit(Slot& slot, MemoryCard before, bool was_dirty) {
  slot.dirty = true;
  if (FlushSlot(slot)) return STATUS_OK;
  slot.card = std::move(before);
  slot.dirty = was_dirty;
  return STATUS_STORAGE_FAILED;
}

bool CardService::ReadSlot(FirmwarePort& port, Slot*& slot) {
  uint8_t number = 0;
  if (!port.ReadByte(number)) return false;
  port.SetAnswer(0);
  // A slot number that does not exist is a slot without a card.
  slot = number < SLOTS ? &m_slots[number] : &m_no_slot;
  return true;
}

bool CardService::SendStatus(FirmwarePort& port, uint16_t status) {
  const uint16_t forced = m_console.faults.error_status;
  return port.WriteWord(forced != 0 ? forced : status);
}

bool CardService::SendBlock(FirmwarePort& port, std::span<const uint8_t> bytes) {
  return port.WriteBytes(bytes) && port.WriteWord(BlockChecksum(bytes));
}

bool CardService::ReceiveBlock(FirmwarePort& port, std::span<uint8_t> bytes, bool& valid) {
  uint16_t checksum = 0;
  if (!port.ReadBytes(bytes) || !port.ReadWord(checksum)) return false;
  valid = checksum == BlockChecksum(bytes) && !m_console.faults.bad_checksum;
  return true;
}

void CardService::Run(uint8_t code, FirmwarePort& port) {
  switch (code) {
  case CMD_CARD_STATUS:
    CardStatus(port);
    break;
  case CMD_CARD_CHANGE_POLL:
    ChangePoll(port);
    break;
  case CMD_READ_CARD_MEMORY:
    ReadCardMemory(port);
    break;
  case CMD_WRITE_CARD_MEMORY:
    WriteCardMemory(port);
    break;
  case CMD_END_CARD_WRITE:
    EndCardWrite(port);
    break;
  case CMD_READ_FILE:
    ReadFile(port);
    break;
  case CMD_WRITE_FILE:
    WriteFile(port);
    break;
  case CMD_DELETE_FILE:
    DeleteFile(port);
    break;
  case CMD_READ_DIRECTORY:
    ReadDirectory(port);
    break;
  case CMD_POCKET_EXCHANGE:
    PocketExchange(port);
    break;
  case CMD_POCKET_QUERY:
    PocketQuery(port);
    break;
  default:
    break; // not a command of this service: nothing is answered
  }
}

void CardService::CardStatus(FirmwarePort& port) {
  Slot* slot = nullptr;
  if (!ReadSlot(port, slot)) return;
  uint16_t status = 0;
  if (slot->card) status = CARD_PRESENT | (slot->card->IsFormatted() ? CARD_READY : 0);
  SendStatus(port, status);
}

void CardService::ChangePoll(FirmwarePort& port) {
  Slot* slot = nullptr;
  if (!ReadSlot(port, slot)) return;
  uint16_t status = slot->events;
  if (slot->card) status |= CARD_PRESENT | (slot->card->IsFormatted() ? CARD_READY : 0);
  // The event is reported once; a poll that never got through keeps it.
  if (SendStatus(port, status)) slot->events = 0;
}

void CardService::ReadCardMemory(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint16_t start = 0;
  uint32_t count = 0;
  if (!ReadSlot(port, slot) || !port.ReadWord(start) || !port.ReadDWord(count)) return;
  if (count > CARD_SIZE) return;
  std::vector<uint8_t> bytes(count, 0);
  uint16_t status = STATUS_OK;
  if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!RangeFits(start, count)) {
    status = STATUS_BAD_ARGUMENT;
  } else {
    const auto source = slot->card->Bytes().subspan(size_t{start} * CARD_FRAME_SIZE, count);
    std::copy(source.begin(), source.end(), bytes.begin());
  }
  if (!SendBlock(port, bytes)) return;
  SendStatus(port, status);
}

void CardService::WriteCardMemory(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint16_t start = 0;
  uint32_t count = 0;
  if (!ReadSlot(port, slot) || !port.ReadWord(start) || !port.ReadDWord(count)) return;
  if (count > CARD_SIZE) return;
  std::vector<uint8_t> bytes(count);
  bool valid = false;
  if (!ReceiveBlock(port, bytes, valid)) return;
  uint16_t status = STATUS_OK;
  if (!valid) {
    status = STATUS_BAD_CHECKSUM;
  } else if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!RangeFits(start, count)) {
    status = STATUS_BAD_ARGUMENT;
  } else {
    // Whole-card writes come in pieces; the image is written at end card write.
    std::copy(bytes.begin(), bytes.end(),
              slot->card->MutableBytes().begin() + size_t{start} * CARD_FRAME_SIZE);
    slot->dirty = slot->dirty || count > 0;
  }
  SendStatus(port, status);
}

void CardService::EndCardWrite(FirmwarePort& port) {
  Slot* slot = nullptr;
  if (!ReadSlot(port, slot)) return;
  SendStatus(port, slot->card ? (FlushSlot(*slot) ? STATUS_OK : STATUS_STORAGE_FAILED) : STATUS_NO_CARD);
}

void CardService::ReadFile(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint8_t number = 0;
  if (!ReadSlot(port, slot) || !port.ReadByte(number)) return;
  port.SetAnswer(0);
  std::vector<uint8_t> data;
  uint16_t status = STATUS_OK;
  if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!slot->card->IsFormatted()) {
    status = STATUS_NOT_FORMATTED;
  } else {
    CardError error = CardError::None;
    if (auto file = slot->card->ReadFile(number, &error)) data = std::move(*file);
    status = StatusOf(error);
  }
  size_t blocks = data.size() / CARD_BLOCK_SIZE;
  if (const auto& forced = m_console.faults.read_file_count) {
    blocks = *forced;
    data.resize(blocks * CARD_BLOCK_SIZE, 0);
  }
  if (!port.WriteByte(static_cast<uint8_t>(blocks))) return;
  if (blocks > 0 && !SendBlock(port, data)) return;
  SendStatus(port, status);
}

void CardService::WriteFile(FirmwarePort& port) {
  Slot* slot = nullptr;
  if (!ReadSlot(port, slot)) return;
  std::vector<uint8_t> name;
  for (;;) {
    uint8_t byte = 0;
    if (!port.ReadByte(byte)) return;
    port.SetAnswer(0);
    if (byte == 0) break;
    if (name.size() == MAX_NAME_BYTES) return; // no NUL in sight: not a name
    name.push_back(byte);
  }
  uint32_t length = 0;
  if (!port.ReadDWord(length)) return;

  const uint64_t blocks = (uint64_t{length} + CARD_BLOCK_SIZE - 1) / CARD_BLOCK_SIZE;
  uint16_t status = STATUS_OK;
  if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!slot->card->IsFormatted()) {
    status = STATUS_NOT_FORMATTED;
  } else {
    // A length that is no whole number of blocks is rounded up: the PC sends
    // whole blocks, and the directory counts them.
    status = StatusOf(slot->card->CheckNewFile(name, blocks <= CARD_DATA_BLOCKS ? blocks : 0));
  }
  size_t n = status == STATUS_OK ? static_cast<size_t>(blocks) : 0;
  if (const auto& forced = m_console.faults.write_file_count) {
    n = *forced;
    if (status == STATUS_OK) status = STATUS_BAD_LENGTH;
  }
  if (!port.WriteByte(static_cast<uint8_t>(n))) return;
  std::vector<uint8_t> data(n * CARD_BLOCK_SIZE);
  bool valid = false;
  if (!ReceiveBlock(port, data, valid)) return;
  if (status == STATUS_OK && !valid) status = STATUS_BAD_CHECKSUM;
  if (status == STATUS_OK) {
    MemoryCard before = *slot->card;
    status = StatusOf(slot->card->WriteFile(name, data));
    if (status == STATUS_OK) status = Commit(*slot, std::move(before), slot->dirty);
  }
  SendStatus(port, status);
}

void CardService::DeleteFile(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint8_t number = 0;
  if (!ReadSlot(port, slot) || !port.ReadByte(number)) return;
  port.SetAnswer(0);
  uint16_t status = STATUS_OK;
  if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!slot->card->IsFormatted()) {
    status = STATUS_NOT_FORMATTED;
  } else {
    MemoryCard before = *slot->card;
    status = StatusOf(slot->card->DeleteFile(number));
    if (status == STATUS_OK) status = Commit(*slot, std::move(before), slot->dirty);
  }
  SendStatus(port, status);
}

void CardService::ReadDirectory(FirmwarePort& port) {
  Slot* slot = nullptr;
  if (!ReadSlot(port, slot)) return;
  std::vector<uint8_t> records;
  uint16_t status = STATUS_OK;
  if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!slot->card->IsFormatted()) {
    status = STATUS_NOT_FORMATTED;
  } else {
    for (const CardFile& file : slot->card->Files()) {
      const auto record = MakeDirectoryRecord(*slot->card, file);
      records.insert(records.end(), record.begin(), record.end());
    }
  }
  int count = static_cast<int>(records.size() / DIRECTORY_RECORD_SIZE);
  if (const auto& forced = m_console.faults.directory_count) {
    count = *forced;
    // More records than the card holds are padded with empty ones; a
    // negative count is followed by no records at all.
    records.resize(count > 0 ? static_cast<size_t>(count) * DIRECTORY_RECORD_SIZE : 0, 0);
  }
  if (!port.WriteWord(static_cast<uint16_t>(count))) return;
  if (count != 0 && !records.empty() && !SendBlock(port, records)) return;
  SendStatus(port, status);
}

void CardService::PocketExchange(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint16_t length = 0;
  if (!ReadSlot(port, slot) || !port.ReadWord(length)) return;
  std::vector<uint8_t> request(length);
  bool valid = false;
  if (!ReceiveBlock(port, request, valid)) return;
  std::vector<uint8_t> reply(length, 0);
  uint16_t status = STATUS_OK;
  if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!slot->pocketstation) {
    status = STATUS_NOT_POCKETSTATION;
  } else if (!valid) {
    status = STATUS_BAD_CHECKSUM;
  } else {
    MemoryCard before = *slot->card;
    PocketReply answer = slot->pocketstation->Exchange(request, slot->card->MutableBytes());
    reply = std::move(answer.bytes);
    if (answer.card_written) status = Commit(*slot, std::move(before), slot->dirty);
    // The device changed, but a restart would forget it: the PC is told.
    if (answer.state_not_saved && status == STATUS_OK) status = STATUS_STORAGE_FAILED;
  }
  if (!SendBlock(port, reply)) return;
  SendStatus(port, status);
}

void CardService::PocketQuery(FirmwarePort& port) {
  Slot* slot = nullptr;
  if (!ReadSlot(port, slot)) return;
  const bool present = slot->card && slot->pocketstation;
  if (!port.WriteByte(present ? 1 : 0)) return;
  SendStatus(port, slot->card ? STATUS_OK : STATUS_NO_CARD);
}

} // namespace cartsim
