#pragma once

// The checks of the Manual Snap dialog's OK, as values typed into its
// edits become the snap request.

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "framegrab/core/snap_request.h"

namespace framegrab {

// The edits, in the order they are checked.
enum class ManualField : uint8_t { X, Y, Width, Height };

struct ManualSnapInput {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool depth24 = false;
};

// An edit's text as an unsigned number: decimal digits, blanks around them
// allowed. Anything else (an empty edit included) reads as 0. A number too
// large for 32 bits reads as 0xFFFFFFFF, so that it is refused as too
// large rather than taken as 0.
uint32_t ReadEditNumber(std::string_view text);

// In order: X rounded up to a multiple of 4, at most 1024, stored; Y
// stored (at most 65535), then at most 512; W rounded up to a multiple of 4,
// 1 to 1024, stored; H 1 to 512, stored; the depth flag stored. The first
// invalid value ends the checks with BadValue (and `invalid`, when given,
// says which edit); what earlier steps stored stays stored.
base::Status ApplyManualSnap(const ManualSnapInput& typed, SnapRequest& request,
                             ManualField* invalid = nullptr);

} // namespace framegrab
