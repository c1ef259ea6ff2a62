#pragma once

// Code packing: an LZ77 stream of literals and back-references steered by
// control bits, eight to a control byte, read from bit 7 down. A control
// byte is taken from the stream whenever a bit is needed and the current one
// is used up; the first byte of the stream is a control byte.
//
//   0                  literal: one data byte
//   1 0  D (1-255)     back-reference, distance 256 - D, then a length code
//   1 0  D = 0         end of the stream
//   1 1  H, 4 bits L   back-reference, distance 4351 - (H x 16 + L)
//                      (256 to 4351), then a length code
//
// Length code: 0 is length 2; 1 and then pairs (b, more) with n = 1,
// n = 2n + b while more is 1, is length n + 1. A back-reference copies byte
// by byte from `distance` bytes before the end of the output, so it may
// overlap what it writes.
//
// The packer's output is fixed by its search: at each position the longest
// run among all earlier positions within 4351 bytes (it may reach past the
// position itself, up to the end of the input, with no length bound), the
// nearest among equally long runs, and runs of 2 or more only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cheatsmith {

inline constexpr size_t PACK_WINDOW = 4351;
// The area unpacked code data goes to.
inline constexpr size_t WORK_AREA_SIZE = 1024 * 1024;

// The packed stream of `data`. An empty input gives an empty stream (the
// stream format has no way to say "nothing"; code data is never empty).
std::vector<uint8_t> PackCodeData(std::span<const uint8_t> data);

enum class UnpackError {
  kNone,
  kTruncated,     // the stream ends before its end mark
  kBeforeStart,   // a back-reference reaches before the start of the output
  kOutputTooLarge // the output would pass the given limit
};

struct UnpackResult {
  UnpackError error = UnpackError::kNone;
  std::vector<uint8_t> data;
  size_t stream_used = 0; // stream bytes up to and including the end mark

  bool Ok() const { return error == UnpackError::kNone; }
};

// Unpacks up to the end mark; bytes after it are ignored. Never reads
// outside `stream` and never writes more than `max_output` bytes.
UnpackResult UnpackCodeData(std::span<const uint8_t> stream, size_t max_output);

} // namespace cheatsmith
