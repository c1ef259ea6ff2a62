// A card's history on the built-in cartridge (and over loopback TCP) with
// a full card (15 saves): recording a change (the card read before it, its
// image and log written, the card read after it), the same whole-card
// upload with and without its history, and undo of a whole-card change.
// The history is kept in a fresh folder, removed at the end: under /tmp (a
// disk, as the user's data folder is; its syncs take most of the time), and
// under /dev/shm (memory: what the link and the program take alone).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cardvault/core/card_session.h"
#include "cartsim/card/card_service.h"
#include "cartsim/card/tests/fifteen_saves.h"
#include "link/tests/link_rig.h"

namespace cardvault {
namespace {

struct HistoryRig {
  HistoryRig(linktest::Way way, const char* root) {
    cartsim::ConsoleOptions options;
    options.cards_in_memory = true;
    options.pocketstation_slot.reset();
    rig = std::make_unique<linktest::Rig>(way, options);
    {
      std::lock_guard lock(rig->console->Mutex());
      cartsim::MemoryCard& card = *static_cast<cartsim::CardService*>(rig->console->Find(1))->Card(0);
      cartsim::test::WriteFifteenSaves(card, "BENCH");
      image.assign(card.Bytes().begin(), card.Bytes().end());
    }
    std::string pattern = std::string(root) + "/card-history-bench-XXXXXX";
    folder = mkdtemp(pattern.data()) ? pattern : "";
    history = std::make_unique<CardHistory>(folder);
    session = std::make_unique<CardSession>(rig->link);
    session->KeepHistory(history.get());
    session->List(0, false); // selects the card service
  }
  ~HistoryRig() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  std::unique_ptr<linktest::Rig> rig;
  std::string folder;
  std::unique_ptr<CardHistory> history;
  std::unique_ptr<CardSession> session;
  std::vector<uint8_t> image;
};

// What recording adds to every change: the card read and kept before it,
// the entry ended with the hash of the card read after it.
void RecordChange(benchmark::State& state, linktest::Way way, const char* root) {
  HistoryRig h(way, root);
  for (auto _ : state) {
    auto ticket = h.session->RecordBeforeChange(0, "upload card", {});
    if (!ticket || !*ticket) state.SkipWithError("record failed");
    h.session->FinishChange(0, *ticket, {});
  }
}
BENCHMARK_CAPTURE(RecordChange, BuiltIn, linktest::Way::BuiltIn, "/tmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecordChange, BuiltInInMemory, linktest::Way::BuiltIn, "/dev/shm")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecordChange, Tcp, linktest::Way::Tcp, "/tmp")->Unit(benchmark::kMillisecond);

// A whole-card upload as the programs make it, with its history, beside
// the same upload without one.
void UploadCardRecorded(benchmark::State& state, linktest::Way way, bool recorded) {
  HistoryRig h(way, "/tmp");
  if (!recorded) h.session->KeepHistory(nullptr);
  for (auto _ : state) {
    if (!h.session->UploadCard(0, h.image)) state.SkipWithError("upload failed");
  }
}
BENCHMARK_CAPTURE(UploadCardRecorded, BuiltInWithHistory, linktest::Way::BuiltIn, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UploadCardRecorded, BuiltInWithout, linktest::Way::BuiltIn, false)
    ->Unit(benchmark::kMillisecond);

// Undo of a whole-card change: the card read and checked, the image undo
// replaces kept for redo, the image before the change written back.
void UndoFullCard(benchmark::State& state, linktest::Way way, const char* root) {
  HistoryRig h(way, root);
  std::vector<uint8_t> other = h.image;
  for (auto _ : state) {
    state.PauseTiming();
    other[base::CARD_SIZE - 1] ^= 1; // a change that differs from the last
    if (!h.session->UploadCard(0, other)) state.SkipWithError("change failed");
    state.ResumeTiming();
    if (!h.session->Undo(0, false)) state.SkipWithError("undo failed");
  }
}
BENCHMARK_CAPTURE(UndoFullCard, BuiltIn, linktest::Way::BuiltIn, "/tmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UndoFullCard, BuiltInInMemory, linktest::Way::BuiltIn, "/dev/shm")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UndoFullCard, Tcp, linktest::Way::Tcp, "/tmp")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace cardvault
