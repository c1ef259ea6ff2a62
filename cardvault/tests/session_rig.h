#pragma once

// A CardSession over a simulated console reached through libcomms, with
// real card images loaded into the slots (kept in memory, never written
// back), and helpers to look at the simulated card directly.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/file_io.h"
#include "cardvault/core/card_session.h"
#include "cartsim/card/card_service.h"
#include "link/tests/link_rig.h"

namespace cardvault::test {

inline std::string RealCard(const std::string& name) {
  return std::string(SUITE_SHARED_DATA) + "/cards/" + name;
}

inline cartsim::ConsoleOptions CardsInSlots(const std::string& card0, const std::string& card1 = {}) {
  cartsim::ConsoleOptions options;
  options.cards_in_memory = true;
  options.pocketstation_slot.reset();
  if (!card0.empty()) options.card_paths[0] = RealCard(card0);
  if (!card1.empty()) options.card_paths[1] = RealCard(card1);
  return options;
}

class SessionRig {
public:
  explicit SessionRig(linktest::Way way, const cartsim::ConsoleOptions& options = {},
                      uint32_t timeout_ms = 3000)
      : rig(way, options, timeout_ms), session(rig.link) {}

  // The card in `slot` as the console holds it now.
  std::vector<uint8_t> CardBytes(size_t slot) {
    std::lock_guard lock(rig.console->Mutex());
    const auto* card = Service().Card(slot);
    if (!card) return {};
    return std::vector<uint8_t>(card->Bytes().begin(), card->Bytes().end());
  }
  std::vector<cartsim::CardFile> Files(size_t slot) {
    std::lock_guard lock(rig.console->Mutex());
    const auto* card = Service().Card(slot);
    return card ? card->Files() : std::vector<cartsim::CardFile>{};
  }
  // File `number`'s blocks, read straight from the simulated card.
  std::vector<uint8_t> FileData(size_t slot, size_t number) {
    std::lock_guard lock(rig.console->Mutex());
    const auto* card = Service().Card(slot);
    auto data = card ? card->ReadFile(number) : std::nullopt;
    return data ? *data : std::vector<uint8_t>{};
  }
  template <typename F> void WithFaults(F change) {
    std::lock_guard lock(rig.console->Mutex());
    change(rig.console->faults);
  }
  template <typename F> void WithConsole(F change) {
    std::lock_guard lock(rig.console->Mutex());
    change(*rig.console);
  }

  // Lists with icons inside a claim of the link.
  Listing List(bool with_icons = true, uint8_t slot = 0) {
    auto claim = LinkClaim::Try(rig.link);
    return claim ? session.List(slot, with_icons) : Listing{};
  }

  linktest::Rig rig;
  CardSession session;

private:
  cartsim::CardService& Service() { return *static_cast<cartsim::CardService*>(rig.console->Find(1)); }
};

// A fresh folder for the files a test writes, removed afterwards.
class TempFolder {
public:
  TempFolder() {
    char pattern[] = "/tmp/cardvault-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_path = made ? made : "/tmp";
  }
  ~TempFolder() {
    std::error_code ec;
    if (m_path != "/tmp") std::filesystem::remove_all(m_path, ec);
  }
  std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

// The 54-byte header of a save file named `name`: the name, then zeros.
inline std::vector<uint8_t> NameHeaderOf(const std::string& name) {
  std::vector<uint8_t> header(cardfile::NAME_HEADER_SIZE, 0);
  std::copy(name.begin(), name.end(), header.begin());
  return header;
}

inline std::vector<uint8_t> ReadBack(const std::string& path) {
  auto bytes = base::ReadWholeFile(path, 1 << 20);
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

} // namespace cardvault::test
