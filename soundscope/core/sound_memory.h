#pragma once

// The console's sound memory as soundscope holds it, and the fixed sizes
// of the buffers around it.
//
// Sound memory is the 524288-byte image of the sound chip's RAM; offset 0 is
// the start of that RAM. It holds 16-byte ADPCM blocks (layout in
// spuenc/core/adpcm_block.h) wherever a game placed them; the first 4 KiB
// are work areas of the chip and never hold a sample worth listing.
//
// An SBD file is the image byte for byte: exactly 524288 bytes, no header.

#include <cstddef>
#include <cstdint>

namespace soundscope {

inline constexpr size_t SOUND_MEMORY_BYTES = 524288;
// Where the sample scan starts.
inline constexpr uint32_t SCAN_START = 0x1000;
// A sample is listed only when its end block lies more than this many bytes
// after its first block (seven blocks or more).
inline constexpr uint32_t MIN_LISTED_SPAN = 80;

// The play buffer holds the decoded PCM of one sample: 524288 signed 16-bit
// samples (1 MiB).
inline constexpr size_t PLAY_BUFFER_SAMPLES = 524288;
inline constexpr size_t PCM_BYTES_PER_SAMPLE = 2;

} // namespace soundscope
