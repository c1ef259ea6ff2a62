// PocketStation state files given to cartsim are outside input: a decoded
// state must encode back to the same bytes, and its clock offset must stay
// within what the clock can count from.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "cartsim/pocketstation/pocket_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto state = cartsim::DecodePocketState(std::span(data, size));
  if (!state) return 0;
  if (state->clock_offset > cartsim::MAX_CLOCK_OFFSET || state->clock_offset < -cartsim::MAX_CLOCK_OFFSET)
    std::abort();
  const auto bytes = cartsim::EncodePocketState(*state);
  if (bytes.size() != size || !std::equal(bytes.begin(), bytes.end(), data)) std::abort();
  return 0;
}
