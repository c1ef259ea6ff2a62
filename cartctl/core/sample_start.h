#pragma once

// `sound get OFFSET`: an OFFSET must be where a sample starts, as `sound
// list` lists them, unless --force asks for the blocks from any offset.

#include <cstdint>
#include <span>

#include "base/error.h"

namespace cartctl {

// OK when `starts` (rising, as the sample scan finds them) holds `offset`;
// otherwise BadValue saying that no sample starts there and naming the
// nearest starts before and after it, or that sound memory holds none.
base::Status CheckSampleStart(std::span<const uint32_t> starts, uint32_t offset);

} // namespace cartctl
