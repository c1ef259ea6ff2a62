/*
 * Packs a device's serial word and clock offset into a fixed 16-byte image and unpacks it again.
 * Decoding checks the length first, then the magic, then the offset's range, and answers BadFormat
 * at the first check that fails; every byte access after the length check relies on it.
 */
#include "cartsim/pocketstation/pocket_state.h"

#include <algorithm>
#include <chrono>

#include "base/byte_io.h"

namespace cartsim {
namespace {

constexpr uint8_t MAGIC[4] = {'P', 'K', 'S', 'T'};

} // namespace

std::vector<uint8_t> EncodePocketState(const PocketState& state) {
  std::vector<uint8_t> bytes(POCKET_STATE_SIZE, 0);
  std::copy(std::begin(MAGIC), std::end(MAGIC), bytes.begin());
  base::StoreU32LE(&bytes[4], state.serial_word);
  // Going through unsigned keeps the two's complement bits of a negative offset: -1 is stored as
  // 0xFFFFFFFF in both halves.
  const auto offset = static_cast<uint64_t>(state.clock_offset);
  base::StoreU32LE(&bytes[8], static_cast<uint32_t>(offset));
  base::StoreU32LE(&bytes[12], static_cast<uint32_t>(offset >> 32));
  return bytes;
}

base::Result<PocketState> DecodePocketState(std::span<const uint8_t> bytes) {
  if (bytes.size() != POCKET_STATE_SIZE)
    return base::Error(base::ErrorCode::BadFormat,
                       "PocketStation state: expected 16 bytes, found " + std::to_string(bytes.size()));
  if (!std::equal(std::begin(MAGIC), std::end(MAGIC), bytes.begin()))
    return base::Error(base::ErrorCode::BadFormat, "PocketStation state: expected \"PKST\" at the start");
  PocketState state;
  state.serial_word = base::LoadU32LE(&bytes[4]);
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  const uint64_t raw = uint64_t{base::LoadU32LE(&bytes[8])} | uint64_t{base::LoadU32LE(&bytes[12])} << 32;
  state.clock_offset = static_cast<int64_t>(raw);
  if (state.clock_offset > MAX_CLOCK_OFFSET || state.clock_offset < -MAX_CLOCK_OFFSET)
    return base::Error(base::ErrorCode::BadFormat,
                       "PocketStation state: expected a clock offset within 400 years, found " +
                           std::to_string(state.clock_offset) + " seconds");
  return state;
}

int64_t WallClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

} // namespace cartsim
