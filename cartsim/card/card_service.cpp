#include "cartsim/card/card_service.h"

#include <vector>

#include "cardreader/serial_port.h"
#include "cartsim/card/directory_record.h"
#include "cartsim/card/storage_reason.h"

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

// A card file whose container gave a card of the wrong size.
base::Error WrongSize(const std::string& path, size_t size) {
  return base::Error(base::ErrorCode::BadFormat, path + ": a card is " + std::to_string(CARD_SIZE) +
                                                     " bytes, this file holds " + std::to_string(size));
}

bool RangeFits(uint32_t start_frame, uint32_t count) {
  return uint64_t{start_frame} * CARD_FRAME_SIZE + count <= CARD_SIZE;
}

} // namespace

base::Result<std::unique_ptr<CardService>> CardService::Create(const Console& console,
                                                               const CardServiceOptions& options) {
  auto service = std::make_unique<CardService>(console, options.in_memory);
  service->m_reader_recheck = options.reader_recheck;
  service->m_reader_problem = options.reader_problem;
  for (size_t i = 0; i < SLOTS; ++i) {
    const CardSlotSetup& setup = options.slots[i];
    if (!setup.inserted) continue;
    Slot& slot = service->m_slots[i];
    slot.card.emplace();
    slot.image_path = setup.image_path;
    if (setup.pocketstation) slot.pocketstation = std::make_unique<PocketStation>(options.pocketstation);
    if (setup.image_path.empty()) continue;
    if (cardreader::IsSerialDevice(setup.image_path)) {
      // A device is asked what it is; only a reader is used as a card.
      auto client = cardreader::ReaderClient::Connect(setup.image_path);
      if (!client) return client.Failure();
      slot.reader = std::make_unique<cardreader::ReaderCard>(std::move(*client));
      // A first look at the directory shows that the reader reads a card.
      if (auto looked = slot.reader->CheckDirectory(); !looked) return looked.Failure();
      slot.reader_checked = std::chrono::steady_clock::now();
      service->ForgetReaderCard(slot);
      continue;
    }
    auto identity = IdentifyFile(setup.image_path);
    if (!identity) return identity.Failure();
    if (!*identity) {
      // A new file: a formatted card, written at the first change.
      slot.container = cardfile::ContainerForName(setup.image_path);
      continue;
    }
    auto loaded = cardfile::LoadCardFile(setup.image_path);
    if (!loaded) return loaded.Failure();
    auto card = MemoryCard::FromImage(loaded->card);
    if (!card) return WrongSize(setup.image_path, loaded->card.size());
    slot.card = std::move(*card);
    slot.container = loaded->container;
    slot.header = std::move(loaded->header);
    slot.repairs = std::move(loaded->repairs);
    // Taken before reading: a change made while the file was read shows as
    // a change at the next command, never the other way round.
    slot.identity = *identity;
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
  s.reader.reset();
  s.container = cardfile::ContainerForName(s.image_path);
  s.header.clear();
  s.repairs.clear();
  s.undo.reset();
  // The caller's card is the truth for this file from now on.
  auto identity = s.image_path.empty() ? base::Result<std::optional<FileIdentity>>(std::nullopt)
                                       : IdentifyFile(s.image_path);
  s.identity = identity ? *identity : std::nullopt;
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
  s.reader.reset();
  s.header.clear();
  s.repairs.clear();
  s.identity.reset();
  s.undo.reset();
  s.events |= CARD_REMOVED;
}

const MemoryCard* CardService::Card(size_t slot) const {
  return slot < SLOTS && m_slots[slot].card ? &*m_slots[slot].card : nullptr;
}

size_t CardService::ReaderFramesRead(size_t slot) const {
  return slot < SLOTS && m_slots[slot].reader ? m_slots[slot].reader->Client().FramesRead() : 0;
}

MemoryCard* CardService::Card(size_t slot) {
  if (slot < SLOTS) (void)Need(m_slots[slot], 0, CARD_FRAMES);
  return slot < SLOTS && m_slots[slot].card ? &*m_slots[slot].card : nullptr;
}

const std::vector<std::string>& CardService::Repairs(size_t slot) const {
  return slot < SLOTS ? m_slots[slot].repairs : m_no_slot.repairs;
}

PocketStation* CardService::PocketStationIn(size_t slot) {
  return slot < SLOTS ? m_slots[slot].pocketstation.get() : nullptr;
}

bool CardService::FileBacked(const Slot& slot) const { return !m_in_memory && !slot.image_path.empty(); }

uint16_t CardService::FlushSlot(Slot& slot) {
  if (!slot.dirty || !slot.card) return STATUS_OK;
  if (slot.reader) {
    if (!m_in_memory)
      if (const uint16_t written = WriteToReader(slot); written != STATUS_OK) return written;
  } else if (FileBacked(slot)) {
    // Another program's version of the file is never written over.
    const auto now = IdentifyFile(slot.image_path);
    if (!now) return comms::StorageFailedStatus(StorageFailureOf(now.Failure()));
    if (*now != slot.identity) return comms::StorageFailedStatus(comms::StorageFailure::ChangedOnDisk);
    const std::span<const uint8_t> bytes = slot.card->Bytes();
    const cardfile::CardFile file{
        slot.container, std::vector<uint8_t>(bytes.begin(), bytes.end()), slot.header, {}};
    if (const base::Status stored = cardfile::StoreCardFile(slot.image_path, file); !stored)
      return comms::StorageFailedStatus(StorageFailureOf(stored.Failure()));
    // Should the file not be found now, the next command reads it again.
    const auto written = IdentifyFile(slot.image_path);
    slot.identity = written ? *written : std::nullopt;
  }
  slot.dirty = false;
  slot.undo.reset();
  return STATUS_OK;
}

uint16_t CardService::ReaderFailed(const base::Error& error) {
  if (m_reader_problem) m_reader_problem(error.Message());
  return comms::StorageFailedStatus(comms::StorageFailure::ReaderFailed);
}

void CardService::ForgetReaderCard(Slot& slot) {
  slot.card = MemoryCard::FromImage(std::vector<uint8_t>(CARD_SIZE, 0));
  slot.on_reader.assign(CARD_SIZE, 0);
  slot.loaded.assign(CARD_FRAMES, false);
}

uint16_t CardService::Need(Slot& slot, size_t first, size_t count) {
  if (!slot.reader || !slot.card) return STATUS_OK;
  for (size_t i = first; i < first + count && i < CARD_FRAMES; ++i) {
    if (slot.loaded[i]) continue;
    auto frame = slot.reader->ReadFrame(static_cast<uint16_t>(i));
    if (!frame) return ReaderFailed(frame.Failure());
    std::copy(frame->begin(), frame->end(), slot.card->MutableBytes().begin() + i * CARD_FRAME_SIZE);
    std::copy(frame->begin(), frame->end(), slot.on_reader.begin() + i * CARD_FRAME_SIZE);
    slot.loaded[i] = true;
  }
  return STATUS_OK;
}

uint16_t CardService::NeedBlock(Slot& slot, size_t data_block) {
  return Need(slot, (data_block + 1) * base::CARD_FRAMES_PER_BLOCK, base::CARD_FRAMES_PER_BLOCK);
}

uint16_t CardService::WriteToReader(Slot& slot) {
  // Every frame a command changes was read before it changed it.
  const auto bytes = slot.card->Bytes();
  for (size_t i = 0; i < CARD_FRAMES; ++i) {
    const auto frame = bytes.subspan(i * CARD_FRAME_SIZE).first<CARD_FRAME_SIZE>();
    const auto held = std::span<uint8_t>(slot.on_reader).subspan(i * CARD_FRAME_SIZE, CARD_FRAME_SIZE);
    if (std::equal(frame.begin(), frame.end(), held.begin())) continue;
    if (const base::Status written = slot.reader->WriteFrame(static_cast<uint16_t>(i), frame); !written)
      return ReaderFailed(written.Failure());
    std::copy(frame.begin(), frame.end(), held.begin());
  }
  return STATUS_OK;
}

bool CardService::RefreshReader(Slot& slot) {
  // The reader lets go of every frame when it fails: what the card holds
  // then is not known, and it is read again.
  const bool unknown = slot.reader->CachedFrames() == 0;
  const auto now = std::chrono::steady_clock::now();
  if (!unknown && (m_in_memory || now - slot.reader_checked < m_reader_recheck)) return true;
  const auto changed = slot.reader->CheckDirectory();
  if (!changed) {
    ReaderFailed(changed.Failure());
    return false;
  }
  slot.reader_checked = now;
  if (!*changed && !unknown) return true;
  ForgetReaderCard(slot);
  slot.events |= CARD_REPLACED;
  const bool dropped = slot.dirty;
  slot.dirty = false;
  slot.undo.reset();
  return !dropped;
}

bool CardService::Refresh(Slot& slot) {
  if (slot.card && slot.reader) return RefreshReader(slot);
  if (!slot.card || !FileBacked(slot)) return true;
  const auto now = IdentifyFile(slot.image_path);
  if (!now) return false;
  if (*now == slot.identity) return true;
  // Gone since it was read: the slot keeps its card and nothing is written
  // until the file is back (it may be in the middle of being replaced).
  if (!*now) return false;
  auto loaded = cardfile::LoadCardFile(slot.image_path);
  if (!loaded) return false;
  auto card = MemoryCard::FromImage(loaded->card);
  if (!card) return false;
  slot.card = std::move(*card);
  slot.container = loaded->container;
  slot.header = std::move(loaded->header);
  slot.repairs = std::move(loaded->repairs);
  slot.identity = *now;
  slot.events |= CARD_REPLACED;
  // An unfinished whole-card write was meant for the card as it was: it is
  // dropped with it, and the command that finds this fails.
  const bool dropped = slot.dirty;
  slot.dirty = false;
  slot.undo.reset();
  return !dropped;
}

bool CardService::Flush() {
  bool ok = true;
  for (Slot& slot : m_slots) ok = FlushSlot(slot) == STATUS_OK && ok;
  return ok;
}

uint16_t CardService::Commit(Slot& slot, MemoryCard before, bool was_dirty) {
  slot.dirty = true;
  const uint16_t written = FlushSlot(slot);
  if (written == STATUS_OK) return STATUS_OK;
  slot.card = std::move(before);
  slot.dirty = was_dirty;
  return written;
}

bool CardService::ReadSlot(FirmwarePort& port, Slot*& slot, uint16_t& refusal) {
  uint8_t number = 0;
  if (!port.ReadByte(number)) return false;
  port.SetAnswer(0);
  // A slot number that does not exist is a slot without a card.
  slot = number < SLOTS ? &m_slots[number] : &m_no_slot;
  refusal = Refresh(*slot) ? STATUS_OK : STATUS_STORAGE_FAILED;
  // A reader that failed the look at its directory holds nothing now.
  if (refusal != STATUS_OK && slot->reader && slot->reader->CachedFrames() == 0)
    refusal = comms::StorageFailedStatus(comms::StorageFailure::ReaderFailed);
  // Every command looks at the header and the directory.
  if (refusal == STATUS_OK) refusal = Need(*slot, 0, cardreader::DIRECTORY_FRAMES);
  return true;
}

bool CardService::SendStatus(FirmwarePort& port, uint16_t status) {
  const Faults& faults = m_console.faults;
  const bool aimed = faults.error_status_command == 0 || faults.error_status_command == m_command;
  return port.WriteWord(faults.error_status != 0 && aimed ? faults.error_status : status);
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
  m_command = code;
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
  uint16_t refusal = STATUS_OK;
  if (!ReadSlot(port, slot, refusal)) return;
  // A card whose file cannot be read is there but cannot be listed: the
  // PC then says neither "no card" nor lists a card that is not the file's.
  uint16_t status = refusal == STATUS_OK ? 0 : refusal | CARD_PRESENT;
  if (refusal == STATUS_OK && slot->card)
    status = CARD_PRESENT | (slot->card->IsFormatted() ? CARD_READY : 0);
  SendStatus(port, status);
}

void CardService::ChangePoll(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint16_t refusal = STATUS_OK;
  if (!ReadSlot(port, slot, refusal)) return;
  if (refusal != STATUS_OK) {
    // The events wait for a poll that can tell what the card is now.
    SendStatus(port, refusal | CARD_PRESENT);
    return;
  }
  uint16_t status = slot->events;
  if (slot->card) status |= CARD_PRESENT | (slot->card->IsFormatted() ? CARD_READY : 0);
  // The event is reported once; a poll that never got through keeps it.
  if (SendStatus(port, status)) slot->events = 0;
}

void CardService::ReadCardMemory(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint16_t refusal = STATUS_OK;
  uint16_t start = 0;
  uint32_t count = 0;
  if (!ReadSlot(port, slot, refusal) || !port.ReadWord(start) || !port.ReadDWord(count)) return;
  if (count > CARD_SIZE) return;
  std::vector<uint8_t> bytes(count, 0);
  uint16_t status = STATUS_OK;
  if (refusal != STATUS_OK) {
    status = refusal;
  } else if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!RangeFits(start, count)) {
    status = STATUS_BAD_ARGUMENT;
  } else if (slot->reader) {
    std::vector<size_t> frames;
    for (size_t frame = start; frame * CARD_FRAME_SIZE < size_t{start} * CARD_FRAME_SIZE + count; ++frame)
      frames.push_back(frame);
    if (SendFromReader(port, *slot, frames, count, status)) SendStatus(port, status);
    return;
  } else {
    const auto source = slot->card->Bytes().subspan(size_t{start} * CARD_FRAME_SIZE, count);
    std::copy(source.begin(), source.end(), bytes.begin());
  }
  if (!SendBlock(port, bytes)) return;
  SendStatus(port, status);
}

bool CardService::SendFromReader(FirmwarePort& port, Slot& slot, std::span<const size_t> frames,
                                 size_t byte_count, uint16_t& status) {
  // Each frame goes out as soon as it is read, so that the PC sees the
  // bytes move at the reader's pace rather than a silence as long as the
  // whole read; a frame the reader fails is sent as zeros, and so is the
  // rest, with the failure as the status.
  uint32_t sum = 0;
  size_t sent = 0;
  std::array<uint8_t, CARD_FRAME_SIZE> piece{};
  for (size_t frame : frames) {
    if (sent == byte_count) break;
    if (status == STATUS_OK) status = Need(slot, frame, 1);
    piece.fill(0);
    if (status == STATUS_OK) {
      const auto source = slot.card->Bytes().subspan(frame * CARD_FRAME_SIZE, CARD_FRAME_SIZE);
      std::copy(source.begin(), source.end(), piece.begin());
    }
    const size_t n = std::min(CARD_FRAME_SIZE, byte_count - sent);
    if (!port.WriteBytes(std::span<const uint8_t>(piece).first(n))) return false;
    sum = comms::protocol::AddToChecksum(sum, piece.data(), n);
    sent += n;
  }
  return port.WriteWord(static_cast<uint16_t>(sum));
}

void CardService::WriteCardMemory(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint16_t refusal = STATUS_OK;
  uint16_t start = 0;
  uint32_t count = 0;
  if (!ReadSlot(port, slot, refusal) || !port.ReadWord(start) || !port.ReadDWord(count)) return;
  if (count > CARD_SIZE) return;
  std::vector<uint8_t> bytes(count);
  bool valid = false;
  if (!ReceiveBlock(port, bytes, valid)) return;
  uint16_t status = STATUS_OK;
  if (refusal != STATUS_OK) {
    status = refusal;
  } else if (!valid) {
    status = STATUS_BAD_CHECKSUM;
  } else if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!RangeFits(start, count)) {
    status = STATUS_BAD_ARGUMENT;
  } else if (status = Need(*slot, start, (count + CARD_FRAME_SIZE - 1) / CARD_FRAME_SIZE); status == STATUS_OK) {
    // Whole-card writes come in pieces; the image is written at end card
    // write, and the card as its file holds it is kept until then.
    if (!slot->dirty && count > 0) slot->undo = *slot->card;
    std::copy(bytes.begin(), bytes.end(),
              slot->card->MutableBytes().begin() + size_t{start} * CARD_FRAME_SIZE);
    slot->dirty = slot->dirty || count > 0;
  }
  SendStatus(port, status);
}

void CardService::EndCardWrite(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint16_t refusal = STATUS_OK;
  if (!ReadSlot(port, slot, refusal)) return;
  if (refusal != STATUS_OK || !slot->card) {
    SendStatus(port, refusal != STATUS_OK ? refusal : STATUS_NO_CARD);
    return;
  }
  const uint16_t written = FlushSlot(*slot);
  if (written != STATUS_OK && slot->undo) {
    // A card that cannot be kept is not half kept: the slot goes back to
    // what its file holds, and no later change writes the refused one.
    slot->card = std::move(*slot->undo);
    slot->undo.reset();
    slot->dirty = false;
  }
  SendStatus(port, written);
}

void CardService::ReadFile(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint16_t refusal = STATUS_OK;
  uint8_t number = 0;
  if (!ReadSlot(port, slot, refusal) || !port.ReadByte(number)) return;
  port.SetAnswer(0);
  std::vector<uint8_t> data;
  uint16_t status = STATUS_OK;
  if (refusal != STATUS_OK) {
    status = refusal;
  } else if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!slot->card->IsFormatted()) {
    status = STATUS_NOT_FORMATTED;
  } else {
    const auto files = slot->card->Files();
    if (slot->reader && number < files.size() && files[number].intact && !m_console.faults.read_file_count) {
      std::vector<size_t> frames;
      for (uint8_t k : files[number].blocks)
        for (size_t i = 0; i < base::CARD_FRAMES_PER_BLOCK; ++i)
          frames.push_back((k + 1) * base::CARD_FRAMES_PER_BLOCK + i);
      if (!port.WriteByte(static_cast<uint8_t>(files[number].blocks.size()))) return;
      if (SendFromReader(port, *slot, frames, frames.size() * CARD_FRAME_SIZE, status)) SendStatus(port, status);
      return;
    }
    if (number < files.size() && files[number].intact)
      for (uint8_t k : files[number].blocks)
        if (status == STATUS_OK) status = NeedBlock(*slot, k);
    CardError error = CardError::None;
    if (status == STATUS_OK) {
      if (auto file = slot->card->ReadFile(number, &error)) data = std::move(*file);
      status = StatusOf(error);
    }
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
  uint16_t refusal = STATUS_OK;
  if (!ReadSlot(port, slot, refusal)) return;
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
  if (refusal != STATUS_OK) {
    status = refusal;
  } else if (!slot->card) {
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
  // The blocks the file goes into are read first, to tell what changed.
  for (size_t k = 0, taken = 0; status == STATUS_OK && slot->reader && k < CARD_DATA_BLOCKS && taken < n; ++k) {
    const uint8_t state = slot->card->DirectoryFrame(k)[0];
    if (state < static_cast<uint8_t>(DirState::Free) || state > static_cast<uint8_t>(DirState::DeletedLast)) continue;
    status = NeedBlock(*slot, k);
    ++taken;
  }
  if (status == STATUS_OK) {
    MemoryCard before = *slot->card;
    status = StatusOf(slot->card->WriteFile(name, data));
    if (status == STATUS_OK) status = Commit(*slot, std::move(before), slot->dirty);
  }
  SendStatus(port, status);
}

void CardService::DeleteFile(FirmwarePort& port) {
  Slot* slot = nullptr;
  uint16_t refusal = STATUS_OK;
  uint8_t number = 0;
  if (!ReadSlot(port, slot, refusal) || !port.ReadByte(number)) return;
  port.SetAnswer(0);
  uint16_t status = STATUS_OK;
  if (refusal != STATUS_OK) {
    status = refusal;
  } else if (!slot->card) {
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
  uint16_t refusal = STATUS_OK;
  if (!ReadSlot(port, slot, refusal)) return;
  std::vector<uint8_t> records;
  uint16_t status = STATUS_OK;
  if (refusal != STATUS_OK) {
    status = refusal;
  } else if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!slot->card->IsFormatted()) {
    status = STATUS_NOT_FORMATTED;
  } else {
    for (const CardFile& file : slot->card->Files())
      if (status == STATUS_OK) status = Need(*slot, (file.first_block + 1) * base::CARD_FRAMES_PER_BLOCK, 1);
    for (const CardFile& file : status == STATUS_OK ? slot->card->Files() : std::vector<CardFile>()) {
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
  uint16_t refusal = STATUS_OK;
  uint16_t length = 0;
  if (!ReadSlot(port, slot, refusal) || !port.ReadWord(length)) return;
  std::vector<uint8_t> request(length);
  bool valid = false;
  if (!ReceiveBlock(port, request, valid)) return;
  std::vector<uint8_t> reply(length, 0);
  uint16_t status = STATUS_OK;
  if (refusal != STATUS_OK) {
    status = refusal;
  } else if (!slot->card) {
    status = STATUS_NO_CARD;
  } else if (!slot->pocketstation) {
    status = STATUS_NOT_POCKETSTATION;
  } else if (!valid) {
    status = STATUS_BAD_CHECKSUM;
  } else if (status = Need(*slot, 0, CARD_FRAMES); status == STATUS_OK) {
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
  uint16_t refusal = STATUS_OK;
  if (!ReadSlot(port, slot, refusal)) return;
  const bool present = slot->card && slot->pocketstation;
  if (!port.WriteByte(present ? 1 : 0)) return;
  SendStatus(port, refusal != STATUS_OK ? refusal : slot->card ? STATUS_OK : STATUS_NO_CARD);
}

} // namespace cartsim
