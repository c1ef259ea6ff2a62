#pragma once

// Service 1, the card manager (commands in card_protocol.h), with the two
// card slots behind it.
//
// A slot is empty or holds a memory card, which may be a PocketStation (a
// PocketStation's flash is its card memory). A card may live in a card file
// of any container cardfile/ reads (raw image, DexDrive, PSP, VGS). It is
// written back to that file in the container it was read in, whole and
// atomically, after every command that changed it (end card write for
// whole-card writes) and before that command answers, and once more when
// the service goes away; with `in_memory` it is read once at the start and
// then neither written nor read again. A change whose write-back fails is
// undone (a whole-card write back to the card before its first piece) and
// fails with STATUS_STORAGE_FAILED and the reason in its low byte, so that
// the card in the slot is always the one in the file.
//
// Another program (an emulator) may change the file at any time. Before
// every command on a slot the file's identity (file_identity.h) is compared
// with the one remembered at the last load or write; when it changed, the
// file is read again and the slot's card becomes what it holds (the change
// poll reports the card as replaced). A file that cannot be read then (half
// written, broken, gone) fails the command with STATUS_STORAGE_FAILED,
// changes nothing and is tried again at the next command. A changed file is
// never written over: a write-back first checks that the file is still the
// one the card came from.
//
// A card may also live in a USB card reader: a card path that names a
// serial device (a tty or a pseudo-terminal) is asked what it is, and a
// reader that answers becomes the slot's card store. Its frames are read
// as commands need them (the directory for every command, the save headers
// for the directory, a save's blocks for reading it, a range for reading
// card memory), through the reader's frame cache, so a listing never reads
// the whole card. A change is written through at once, only the frames
// that differ, each read back; a write the reader fails is undone like a
// card file's failed write-back, and the card is read afresh. The
// directory frames are read again before a command when the last look is
// older than `reader_recheck`: a card swapped or changed in the reader is
// then read again and reported replaced. A reader that stops answering
// fails the command with STATUS_STORAGE_FAILED (ReaderFailed) until it
// answers again. Card() on such a slot reads the whole card first; the
// const Card() shows frames not read yet as zeros.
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
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "cardfile/card_container.h"
#include "cardreader/reader_card.h"
#include "cartsim/card/card_protocol.h"
#include "cartsim/card/file_identity.h"
#include "cartsim/card/memory_card.h"
#include "cartsim/console.h"
#include "cartsim/pocketstation/pocketstation.h"

namespace cartsim {

struct CardSlotSetup {
  bool inserted = true;
  bool pocketstation = false;
  // Card file to load and write back, in any container. Empty: a freshly
  // formatted card in memory. A path that does not exist yet starts a
  // formatted card, written at the first change in the container its name
  // calls for (cardfile::ContainerForName).
  std::string image_path;
};

struct CardServiceOptions {
  std::array<CardSlotSetup, 2> slots;
  bool in_memory = false; // never write image files back
  // How old the last look at a reader's directory may be before a command
  // looks again.
  std::chrono::milliseconds reader_recheck{1000};
  // Told what a reader's failure was (naming the device and the frame),
  // since the PC hears only the status word.
  std::function<void(const std::string&)> reader_problem;
  PocketStationOptions pocketstation;
};

class CardService final : public Service {
public:
  static constexpr size_t SLOTS = 2;

  // An error when a card file cannot be read or holds no card (the error
  // names the file and what is wrong with it).
  static base::Result<std::unique_ptr<CardService>> Create(const Console& console,
                                                           const CardServiceOptions& options);
  CardService(const Console& console, bool in_memory) : m_console(console), m_in_memory(in_memory) {}
  // The frames read from the slot's reader so far (0 for other slots).
  size_t ReaderFramesRead(size_t slot) const;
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
  // What reading the slot's card file last had to mend, for people ("the
  // file ends after block 1; ..."); the next write-back stores the mended
  // card whole.
  const std::vector<std::string>& Repairs(size_t slot) const;

private:
  struct Slot {
    std::optional<MemoryCard> card;
    std::unique_ptr<PocketStation> pocketstation;
    std::string image_path;
    // The reader the card lives in; null for a card file or memory. Its
    // card holds the frames read so far (`loaded`); `on_reader` is what
    // the reader holds for those frames, to find the frames a change made.
    std::unique_ptr<cardreader::ReaderCard> reader;
    std::vector<bool> loaded;
    std::vector<uint8_t> on_reader;
    std::chrono::steady_clock::time_point reader_checked;
    // The container the card is written back in, and the header it was
    // read with (the fields the card does not determine).
    cardfile::CardContainer container = cardfile::CardContainer::Raw;
    std::vector<uint8_t> header;
    // The file as last loaded or written; nothing while it does not exist.
    std::optional<FileIdentity> identity;
    std::vector<std::string> repairs;
    bool dirty = false;
    // While a whole-card write is under way (dirty from its first piece):
    // the card as it was before, to go back to when end card write cannot
    // write it.
    std::optional<MemoryCard> undo;
    uint16_t events = 0; // CARD_INSERTED/REMOVED/REPLACED not yet polled
  };

  // Reads the slot number. `refusal` is the status word that fails the
  // command when the slot's card file changed and cannot be read again;
  // STATUS_OK otherwise.
  bool ReadSlot(FirmwarePort& port, Slot*& slot, uint16_t& refusal);
  // Reads the slot's file again when another program changed it; false
  // when it changed and cannot be read (the card stays as it was).
  bool Refresh(Slot& slot);
  bool FileBacked(const Slot& slot) const;
  // Reads the reader's card again when its directory changed.
  bool RefreshReader(Slot& slot);
  // Forgets every frame read from the slot's reader.
  void ForgetReaderCard(Slot& slot);
  // Reads frames [first, first + count) from the slot's reader where not
  // read yet: STATUS_OK, or the storage failure when the reader fails.
  uint16_t Need(Slot& slot, size_t first, size_t count);
  uint16_t NeedBlock(Slot& slot, size_t data_block);
  uint16_t WriteToReader(Slot& slot);
  // Sends `byte_count` bytes of the slot's frames `frames`, in order, read
  // from its reader as they go out, then their checksum word; a reader
  // failure becomes `status`. False when the port failed.
  bool SendFromReader(FirmwarePort& port, Slot& slot, std::span<const size_t> frames, size_t byte_count,
                      uint16_t& status);
  bool SendStatus(FirmwarePort& port, uint16_t status);
  bool SendBlock(FirmwarePort& port, std::span<const uint8_t> bytes);
  // Reads a block and its checksum; `valid` tells whether they agree.
  bool ReceiveBlock(FirmwarePort& port, std::span<uint8_t> bytes, bool& valid);
  // Writes back the image of a card just changed from `before`; when that
  // fails the card goes back to `before`, so that the failure the PC is told
  // and the card agree.
  uint16_t Commit(Slot& slot, MemoryCard before, bool was_dirty);
  // Writes the card back when it changed: STATUS_OK, or the storage
  // failure with its reason (link/storage_failure.h).
  uint16_t FlushSlot(Slot& slot);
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
  uint8_t m_command = 0;    // the command under way, for the faults aimed at one
  bool m_in_memory;
  std::chrono::milliseconds m_reader_recheck{1000};
  std::function<void(const std::string&)> m_reader_problem;
  // Tells the reader's failure and gives the status word that reports it.
  uint16_t ReaderFailed(const base::Error& error);
  std::array<Slot, SLOTS> m_slots;
  Slot m_no_slot; // stands in for a slot number that does not exist
};

} // namespace cartsim
