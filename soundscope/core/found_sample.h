#pragma once

// One sample as soundscope lists it, wherever it was found: in sound
// memory, in a file scanned for ADPCM blocks, or in a sound bank.
//
// A sample is a run of 16-byte ADPCM blocks (spuenc/core/adpcm_block.h).
// Its place is `offset` in its source:
//   SoundMemory  the offset in the 524288-byte sound memory image
//   File         the file offset of the sample's first byte. In a raw disc
//                image (2352-byte sectors) the blocks are not contiguous in
//                the file: the offset is still that of the first byte in the
//                image, and the blocks are read through the sector layout
//                (SampleFile::Blocks gives them de-sectored)
//   Bank         the offset in the bank's body: in a .vab file, from the
//                start of that file (the header comes first); with a .vh
//                header, from the start of the .vb file beside it
// Loop positions count decoded values (28 per block) from the sample's first
// value. Rate and loop are known only where the source says them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace soundscope {

enum class SampleOrigin : uint8_t { SoundMemory, File, Bank };

struct FoundSample {
  SampleOrigin origin = SampleOrigin::File;
  uint64_t offset = 0;
  uint32_t blocks = 0;        // whole 16-byte blocks, the end block included
  bool has_end_block = true;  // false: the run stopped where the block rules stopped holding
  // The loop part: from the first value of the last block that carries the
  // loop-start flag without the end flag, to the end of the sample (the
  // sample decoder's rule); loop_end is one past the loop's last value.
  // Both empty when the sample plays once.
  std::optional<uint32_t> loop_start;
  std::optional<uint32_t> loop_end;
  // Samples per second: from a bank's tone (its centre note and fine tune)
  // or from a VAG header in front of the sample. Empty: the caller's rate.
  std::optional<uint32_t> rate;
  // Bank samples only: the program (0-127) and tone (0-15) that play the
  // sample, and its number in the bank's sample table (1-254). -1 elsewhere
  // (and tone -1 for a bank sample that no tone plays).
  int program = -1;
  int tone = -1;
  int bank_sample = -1;
  // File samples found behind a VAG header: the header's name (may be empty).
  std::string name;

  uint64_t Bytes() const { return uint64_t{blocks} * 16; }
  // Decoded values in the whole sample: 28 per block.
  uint64_t Values() const { return uint64_t{blocks} * 28; }
};

// Where a sample came from, as the list and `cartctl sound scan` say it:
// "sound memory", "file", "bank program 3 tone 1", "bank sample 7" (a bank
// sample no tone plays).
std::string OriginText(const FoundSample& sample);

// Fills loop_start and loop_end from the blocks' flags (see above); leaves
// them empty for a sample without its end block or without a loop-start
// block.
void SetLoopFromBlocks(FoundSample& sample, std::span<const uint8_t> blocks);

} // namespace soundscope
