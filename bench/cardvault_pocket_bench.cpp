// The PocketStation functions end to end through libcomms: a kernel ROM
// dump (128 exchanges of 265 bytes each way) and one screen viewer poll,
// over the built-in cartridge and over loopback TCP.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "cardvault/core/pocket_commands.h"
#include "cardvault/core/pocket_requests.h"
#include "link/tests/link_rig.h"

namespace cardvault {
namespace {

constexpr uint8_t POCKET_SLOT = 1;

void DumpKernelRomFile(benchmark::State& state, linktest::Way way) {
  cartsim::ConsoleOptions options;
  options.cards_in_memory = true;
  linktest::Rig rig(way, options);
  CardSession session(rig.link);
  session.List(POCKET_SLOT, false); // selects the card service
  const std::string path = "/tmp/cardvault-pocket-bench-" + std::to_string(::getpid()) + ".rom";
  for (auto _ : state) {
    if (!DumpKernelRom(session, POCKET_SLOT, path)) state.SkipWithError("dump failed");
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(KERNEL_ROM_BYTES));
}
BENCHMARK_CAPTURE(DumpKernelRomFile, BuiltIn, linktest::Way::BuiltIn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DumpKernelRomFile, Tcp, linktest::Way::Tcp)->Unit(benchmark::kMillisecond);

void ViewerPoll(benchmark::State& state, linktest::Way way) {
  cartsim::ConsoleOptions options;
  options.cards_in_memory = true;
  linktest::Rig rig(way, options);
  CardSession session(rig.link);
  session.List(POCKET_SLOT, false);
  for (auto _ : state) {
    const auto picture = ReadDisplay(rig.link, POCKET_SLOT);
    if (!picture) state.SkipWithError("poll failed");
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK_CAPTURE(ViewerPoll, BuiltIn, linktest::Way::BuiltIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ViewerPoll, Tcp, linktest::Way::Tcp)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace cardvault
