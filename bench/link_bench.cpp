// Throughput of the link: whole memories read through libcomms from the
// simulated cartridge, built-in and over loopback TCP.

#include <vector>

#include <benchmark/benchmark.h>

#include "base/card_geometry.h"
#include "link/commands.h"
#include "link/tests/link_rig.h"

namespace {

using linktest::Rig;
using linktest::Way;

bool Select(comms::LinkRecord& link, uint8_t service) {
  if (!comms::SendMarvexComm(link, 0x01)) return false;
  const auto answer = comms::SendByte(link, service);
  const auto reply = answer ? comms::RecByte(link) : std::nullopt;
  return answer == 0 && reply == 0;
}

void ReadSoundMemory(benchmark::State& state) {
  Rig rig(static_cast<Way>(state.range(0)));
  std::vector<uint8_t> memory(0x80000);
  for (auto _ : state) {
    const bool ok = Select(rig.link, 6) && comms::SendMarvexComm(rig.link, 0x1E) &&
                    comms::SendDWord(rig.link, 0) && comms::SendDWord(rig.link, 0x80000) &&
                    comms::RecBlock(rig.link, memory) && comms::RecByte(rig.link) &&
                    comms::SendMarvexComm(rig.link, 0x02);
    if (!ok) {
      state.SkipWithError("sound memory read failed");
      break;
    }
    benchmark::DoNotOptimize(memory.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 0x80000);
  state.SetLabel(linktest::WayName(static_cast<Way>(state.range(0))));
}

void ReadCardMemory(benchmark::State& state) {
  Rig rig(static_cast<Way>(state.range(0)));
  if (!rig.console->Find(1)) {
    state.SkipWithError("no card service in this build");
    return;
  }
  std::vector<uint8_t> card(base::CARD_SIZE);
  if (!Select(rig.link, 1)) {
    state.SkipWithError("card service not selected");
    return;
  }
  for (auto _ : state) {
    const bool ok = comms::SendMarvexComm(rig.link, comms::CMD_READ_CARD_MEMORY) && comms::SendByte(rig.link, 0) &&
                    comms::SendWord(rig.link, 0) && comms::SendDWord(rig.link, base::CARD_SIZE) &&
                    comms::RecBlock(rig.link, card) && comms::RecWord(rig.link) && comms::RecWord(rig.link);
    if (!ok) {
      state.SkipWithError("card memory read failed");
      break;
    }
    benchmark::DoNotOptimize(card.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * base::CARD_SIZE));
  state.SetLabel(linktest::WayName(static_cast<Way>(state.range(0))));
}

BENCHMARK(ReadSoundMemory)
    ->Arg(static_cast<int>(Way::BuiltIn))
    ->Arg(static_cast<int>(Way::Tcp))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ReadCardMemory)
    ->Arg(static_cast<int>(Way::BuiltIn))
    ->Arg(static_cast<int>(Way::Tcp))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
