#pragma once

// Test files built from the real VAG files in ../shared/data/sound: the
// samples embedded at known offsets in noise, zeros and text, the same
// inside a raw 2352-byte-sector image, and a sound bank made from them.
// Nothing is written to the repository; the bytes are built in memory.

#include <cstdint>
#include <string>
#include <vector>

namespace soundscope::test {

// One reference file: its header's rate and name, and the body that follows
// the header (the leading silent block, the sample, any closing pad block).
struct RealVag {
  std::string file;
  uint32_t rate = 0;
  std::vector<uint8_t> body;
  // The sample in the body: its first block that is not silence, and the
  // count of blocks up to and including its first end block.
  uint32_t first_block = 0;
  uint32_t blocks = 0;
};

// The mono "VAGp" files of the shared data (the interleaved stream is left
// out: it is many chunks, not one sample). Empty when the folder is missing.
std::vector<RealVag> LoadRealVags();

// Where a sample was put and what the scan must report for it.
struct Placed {
  uint64_t offset = 0; // file offset of its first block
  uint32_t blocks = 0;
  uint32_t rate = 0;   // 0: no header in front of it
};

struct BuiltFile {
  std::vector<uint8_t> bytes;
  std::vector<Placed> placed;
};

// The samples one after another, each after a filler (noise, zeros or
// text, in turn, of varying sizes), every other one with its VAG header in
// front; the file ends with noise. Fixed seed: the same bytes every run.
BuiltFile EmbedInFillers(const std::vector<RealVag>& vags);

// The same, as the user data of a raw image: `form1_sectors` mode 2 form 1
// sectors hold the first stream, then form 2 sectors hold a second one.
// Offsets in `placed` are file offsets in the image.
BuiltFile BuildRawImage(const std::vector<RealVag>& vags);

// A .vab (header and body in one) holding `vags` as samples 1..n; program 0
// plays samples 1..min(n,16) as tones 0..; program 5 plays sample 1 again
// with centre note 72 (an octave up: half the rate). Centre note 60
// elsewhere, fine 0.
std::vector<uint8_t> BuildBank(const std::vector<std::vector<uint8_t>>& samples);

} // namespace soundscope::test
