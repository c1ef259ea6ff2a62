#pragma once

// Service 1, the card manager (commands in card_protocol.h), with the two
// card slots behind it.
//
// A slot is empty or holds a memory card, which may be a PocketStation (a
// PocketStation's flash is its card memory). A card loaded from an image
// file is written back to that file, whole and atomically, after every
// command that changed it (end card write for whole-card writes), and once
// more when the service goes away; with `in_memory` it is never written.
//
// Faults come from the console's Faults record at each command:
// error_status replaces every status word (card status and change poll
// included), bad_checksum refuses every block the PC sends,
// directory_count, read_file_count and write_file_count replace the counts
// the PC is told.
//
// Like every service it runs with the console's mutex held; the slot
// methods below must be called with that mutex held too once sessions run.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "cartsim/card/card_protocol.h"
#include "cartsim/card/memory_card.h"
#include "cartsim/console.h"
#include "cartsim/pocketstation/pocketstation.h"

namespace cartsim {

struct CardSlotSetup {
  bool inserted = true;
  bool pocketstation = false;
  // Raw 131072-byte image to load and write back. Empty: a freshly formatted
  // card. A path that does not exist yet starts a formatted card there.
  std::string image_path;
};

struct CardServiceOptions {
  std::array<CardSlotSetup, 2> slots;
  bool in_memory = false; // never write image files back
  PocketStationOptions pocketstation;
};

class CardService final : public Service {
public:
  static constexpr size_t SLOTS = 2;

  // An error when an image file cannot be read or is not exactly 131072
  // bytes.
  static base::Result<std::unique_ptr<CardService>> Create(const Console& console,
                                                           const CardServiceOptions& options);
  CardService(const Console& console, bool in_memory) : m_console(console), m_in_memory(in_memory) {}
  ~CardService() override;

  void Run(uint8_t code, FirmwarePort& port) override;

  // Puts a card into the slot (replacing what was there). `image_path`
  // names the file it is written back to; empty keeps it in memory.
  void InsertCard(size_t slot, MemoryCard card, std::string image_path = {});
  void InsertPocketStation(size_t slot, MemoryCard card, PocketStationOptions options = {},
                           std::string image_path = {});
  // Takes the card out, writing back its image first if it changed.
  void RemoveCard(size_t slot);

  // The card in the slot, or null. Changes made through the pointer reach
  // the image file with the next change a command makes.
  const MemoryCard* Card(size_t slot) const;
  MemoryCard* Card(size_t slot);
  PocketStation* PocketStationIn(size_t slot);
  // Writes back every changed image; false if one could not be written.
  bool Flush();

private:
  struct Slot {
    std::optional<MemoryCard> card;
    std::unique_ptr<PocketStation> pocketstation;
    std::string image_path;
    bool dirty = false;
    uint16_t events = 0; // CARD_INSERTED/REMOVED/REPLACED not yet polled
  };

  bool ReadSlot(FirmwarePort& port, Slot*& slot);
  bool SendStatus(FirmwarePort& port, uint16_t status);
  bool SendBlock(FirmwarePort& port, std::span<const uint8_t> bytes);
  // Reads a block and its checksum; `valid` tells whether they agree.
  bool ReceiveBlock(FirmwarePort& port, std::span<uint8_t> bytes, bool& valid);
  // Writes back the image of a card just changed from `before`; when that
  // fails the card goes back to `before`, so that the failure the PC is told
  // and the card agree.
  uint16_t Commit(Slot& slot, MemoryCard before, bool was_dirty);
  bool FlushSlot(Slot& slot);
  void Place(size_t slot, MemoryCard card, std::unique_ptr<PocketStation> device, std::string image_path);

  void CardStatus(FirmwarePort& port);
  void ChangePoll(FirmwarePort& port);
  void ReadCardMemory(FirmwarePort& port);
  void WriteCardMemory(FirmwarePort& port);
  void EndCardWrite(FirmwarePort& port);
  void ReadFile(FirmwarePort& port);
  void WriteFile(FirmwarePort& port);
  void DeleteFile(FirmwarePort& port);
  void ReadDirectory(FirmwarePort& port);
  void PocketExchange(FirmwarePort& port);
  void PocketQuery(FirmwarePort& port);

  const Console& m_console; // for its faults
  bool m_in_memory;
  std::array<Slot, SLOTS> m_slots;
  Slot m_no_slot; // stands in for a slot number that does not exist
};

} // namespace cartsim
