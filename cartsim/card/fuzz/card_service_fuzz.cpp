// The PC's side of the card service is outside input: any byte stream of
// commands must be answered or refused without touching memory outside the
// card, and without hanging.

#include <cstddef>
#include <cstdint>
#include <span>

#include "cartsim/card/card_service.h"
#include "cartsim/card/tests/scripted_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cartsim;
  Console console;
  CardServiceOptions options;
  options.in_memory = true;
  options.slots[1].pocketstation = true;
  options.pocketstation.clock = [] { return int64_t{0}; };
  options.pocketstation.step_limit = 20000;
  auto made = CardService::Create(console, options);
  if (!made) return 0;
  std::unique_ptr<CardService> service = std::move(*made);
  const uint8_t name[] = {'S', 'E', 'E', 'D'};
  service->Card(0)->WriteFile(name, std::vector<uint8_t>(CARD_BLOCK_SIZE, 1));

  // Commands one after another: a code byte, then the bytes the command reads.
  test::ScriptedPort port;
  port.Block(std::span(data, size));
  uint8_t code = 0;
  while (port.ReadBytes({&code, 1})) service->Run(static_cast<uint8_t>(0x11 + code % 0x0F), port);
  return 0;
}
