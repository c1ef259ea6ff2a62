// A card in a USB card reader, the reader simulated on a pseudo-terminal at
// the real line rate (115,200 baud, both ways), through the built-in
// cartridge and libcomms as the card manager reaches it:
// - a listing with icons of a card holding 15 saves, with the frames it
//   read from the reader counted (frames_read; what it needs is the 16
//   directory frames and the header and first icon frame of each save,
//   46 frames);
// - a whole-card download, with the line's own limit beside it
//   (line_limit_s: 1024 frame exchanges of 133 bytes at 10 bits a byte)
//   and the ratio of the two (of_line_limit).
// Each run starts with a fresh cartridge, so nothing is cached yet.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

#include "cardreader/reader_protocol.h"
#include "cardvault/core/card_session.h"
#include "cartsim/card/card_service.h"
#include "cartsim/card/tests/fifteen_saves.h"
#include "cartsim/card/memory_card.h"
#include "cartsim/reader/reader_simulator.h"
#include "link/tests/link_rig.h"

namespace cardvault {
namespace {

std::vector<uint8_t> FullCard() { return cartsim::test::FifteenSaveCard("BENCH"); }

struct ServedReader {
  ServedReader() {
    cartsim::ReaderFaults faults;
    faults.real_baud = true;
    sim = std::move(*cartsim::ReaderSimulator::Create(FullCard(), faults));
    thread = std::thread([this] { sim->Serve(); });
  }
  ~ServedReader() {
    sim->Stop();
    thread.join();
  }
  std::unique_ptr<cartsim::ReaderSimulator> sim;
  std::thread thread;
};

std::unique_ptr<linktest::Rig> ReaderRig(const std::string& device) {
  cartsim::ConsoleOptions options;
  options.card_paths[0] = device;
  options.pocketstation_slot.reset();
  // Generous: a whole-card download moves at the reader's pace.
  return std::make_unique<linktest::Rig>(linktest::Way::BuiltIn, options, 30000);
}

size_t FramesRead(linktest::Rig& rig) {
  std::lock_guard lock(rig.console->Mutex());
  return static_cast<const cartsim::CardService*>(rig.console->Find(1))->ReaderFramesRead(0);
}

void ListWithIconsThroughReader(benchmark::State& state) {
  ServedReader reader;
  size_t frames = 0;
  for (auto _ : state) {
    // Finding the reader and its first look at the directory count too.
    auto rig = ReaderRig(reader.sim->Path());
    CardSession session(rig->link);
    auto claim = LinkClaim::Try(rig->link);
    const Listing listing = session.List(0, true);
    if (listing.records.size() != 15 || listing.icons.size() != 15) state.SkipWithError("listing failed");
    state.PauseTiming();
    frames = FramesRead(*rig);
    rig.reset();
    state.ResumeTiming();
  }
  state.counters["frames_read"] = static_cast<double>(frames);
}
BENCHMARK(ListWithIconsThroughReader)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void DownloadThroughReader(benchmark::State& state) {
  ServedReader reader;
  const std::string path = "/tmp/cardreader-bench-" + std::to_string(::getpid()) + ".mcr";
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = ReaderRig(reader.sim->Path());
    CardSession session(rig->link);
    session.List(0, false); // selects the card service
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (!session.DownloadCard(0, path)) state.SkipWithError("download failed");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    rig.reset();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  const double line_limit = 1024.0 * cardreader::READ_EXCHANGE_BYTES * 10 / cardreader::READER_BAUD;
  state.counters["line_limit_s"] = line_limit;
  state.counters["of_line_limit"] = seconds / line_limit;
}
BENCHMARK(DownloadThroughReader)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace cardvault
