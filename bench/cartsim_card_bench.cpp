// Costs of the card service and the PocketStation on the cartridge's side
// (no link): a full directory listing, a 15-block save written and deleted,
// and the PocketStation requests the card manager repeats (display polls,
// the kernel dump, a serial rewrite, and a routine that never returns).

#include <benchmark/benchmark.h>

#include <cstring>

#include "cartsim/card/card_service.h"
#include "cartsim/card/tests/scripted_port.h"
#include "cartsim/pocketstation/tests/serial_routine.h"

namespace cartsim {
namespace {

std::unique_ptr<CardService> MakeService(const Console& console,
                                         uint64_t step_limit = ARM_DEFAULT_STEP_LIMIT) {
  CardServiceOptions options;
  options.in_memory = true;
  options.slots[1].pocketstation = true;
  options.pocketstation.step_limit = step_limit;
  return *CardService::Create(console, options);
}

void ListFullCard(benchmark::State& state) {
  Console console;
  auto service = MakeService(console);
  MemoryCard& card = *service->Card(0);
  for (int i = 0; i < 15; ++i) {
    const std::string name = "BESLES-000" + std::to_string(10 + i) + "BENCH";
    card.WriteFile(std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()),
                   std::vector<uint8_t>(CARD_BLOCK_SIZE, static_cast<uint8_t>(i)));
  }
  for (auto _ : state) {
    test::ScriptedPort port;
    port.Byte(0);
    service->Run(CMD_READ_DIRECTORY, port);
    benchmark::DoNotOptimize(port.out.data());
  }
}
BENCHMARK(ListFullCard);

void WriteAndDelete15BlockSave(benchmark::State& state) {
  Console console;
  auto service = MakeService(console);
  const std::vector<uint8_t> save(15 * CARD_BLOCK_SIZE, 0x42);
  for (auto _ : state) {
    test::ScriptedPort write;
    write.Byte(0);
    for (char c : std::string("BESLES-00001BENCH")) write.Byte(static_cast<uint8_t>(c));
    write.Byte(0).DWord(static_cast<uint32_t>(save.size())).CheckedBlock(save);
    service->Run(CMD_WRITE_FILE, write);
    test::ScriptedPort erase;
    erase.Byte(0).Byte(0);
    service->Run(CMD_DELETE_FILE, erase);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(save.size()));
}
BENCHMARK(WriteAndDelete15BlockSave);

void Exchange(CardService& service, const std::vector<uint8_t>& request) {
  test::ScriptedPort port;
  port.Byte(1).Word(static_cast<uint16_t>(request.size())).CheckedBlock(request);
  service.Run(CMD_POCKET_EXCHANGE, port);
  benchmark::DoNotOptimize(port.out.data());
}

std::vector<uint8_t> ReadRequest(uint32_t address) {
  std::vector<uint8_t> r(265, 0);
  r[0] = 0x5B;
  r[1] = 0x01;
  for (int b = 0; b < 4; ++b) r[3 + b] = static_cast<uint8_t>(address >> (8 * b));
  r[7] = 0x80;
  return r;
}

void DisplayPoll(benchmark::State& state) {
  Console console;
  auto service = MakeService(console);
  const auto request = ReadRequest(DISPLAY_ADDRESS);
  for (auto _ : state) Exchange(*service, request);
}
BENCHMARK(DisplayPoll);

void KernelRomDump(benchmark::State& state) {
  Console console;
  auto service = MakeService(console);
  for (auto _ : state)
    for (uint32_t k = 0; k < 128; ++k) Exchange(*service, ReadRequest(KERNEL_ROM_BASE + 128 * k));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(KERNEL_ROM_SIZE));
}
BENCHMARK(KernelRomDump);

void SerialRewrite(benchmark::State& state) {
  Console console;
  auto service = MakeService(console);
  const auto requests = test::SerialRewriteRequests(
      0x4112D687, test::CodeBytes(test::SERIAL_ROUTINE, std::size(test::SERIAL_ROUTINE)));
  for (auto _ : state)
    for (const auto& request : requests) Exchange(*service, request);
}
BENCHMARK(SerialRewrite)->Unit(benchmark::kMillisecond);

// The longest a routine can hold the console: an endless loop stopped at
// the default step limit.
void RunawayRoutine(benchmark::State& state) {
  Console console;
  auto service = MakeService(console);
  const uint32_t endless[] = {0xeafffffe}; // b .
  const auto requests = test::SerialRewriteRequests(0x41000000, test::CodeBytes(endless, 1));
  for (const auto& request : std::span(requests).first(3)) Exchange(*service, request);
  for (auto _ : state) Exchange(*service, requests[3]);
}
BENCHMARK(RunawayRoutine)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace cartsim
