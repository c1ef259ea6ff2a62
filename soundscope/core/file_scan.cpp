#include "soundscope/core/file_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "soundscope/core/disc_sectors.h"
#include "soundscope/core/vag_header.h"
#include "spuenc/core/adpcm_block.h"

namespace soundscope {
namespace {

constexpr size_t BLOCK = adpcm::BLOCK_BYTES;

// The rules, and why these thresholds.
//
// A block is ADPCM when its filter is 0-4, its shift 0-12 and its flag byte
// 0-7: every combination of end, repeat and loop-start occurs in real files
// (a lone end, end with loop start, end with repeat, all three on a
// closing silent block). Random bytes pass with odds of about 1 in 126
// (65/256 for the first byte, 8/256 for the flag), text and most tables
// never (their second byte is above 7).
//
// A uniform block (16 equal bytes: zeros, fill) is never inside a sample.
// Encoders write silence with a shift or flags in the first two bytes, and
// the all-zero block is what goes in front of a sample for the voice to
// start on; none of the reference samples holds one. So a uniform block
// closes any run and the next sample starts on the block after it, which
// keeps a stray block of noise in front of the zeros out of the sample.
//
// A run that ends with an end-flag block is a sample when it has at least
// MIN_SAMPLE_BLOCKS blocks, the same seven blocks sound memory's list asks
// for: shorter ones are the one-block closing pads that follow real samples
// (flag 7 on a silent block) and chance. In noise, seven ADPCM-looking
// blocks in a row with the last one ending come by chance about once in
// 10^16 positions, so no false finds from noise in any file a disc holds.
//
// A run that stops where the rules stop holding (a block that is not
// ADPCM, a uniform block, the end of the data) has no end block to vouch for
// it: it is listed only from UNTERMINATED_MIN_BLOCKS blocks on (1 KiB, 1792
// values, 40 ms at 44100 Hz), long enough that chance never makes one and
// short enough for the tail of a sample cut off by the end of a dump.
constexpr uint32_t MIN_SAMPLE_BLOCKS = 7;
constexpr uint32_t UNTERMINATED_MIN_BLOCKS = 64;
constexpr uint8_t HIGHEST_FLAG = 7;

// How often the scan reports progress and looks at the cancel flag.
constexpr uint64_t REPORT_BYTES = uint64_t{4} << 20;
constexpr uint64_t QUAD = 4 * BLOCK;

enum class BlockKind : uint8_t { Uniform, Invalid, Body, End };

// First bytes with a filter 0-4 and a shift 0-12.
constexpr std::array<bool, 256> VALID_HEAD = [] {
  std::array<bool, 256> valid{};
  for (int b = 0; b < 256; ++b) valid[b] = adpcm::BlockFilter(static_cast<uint8_t>(b)) < adpcm::FILTER_COUNT &&
                                           adpcm::BlockShift(static_cast<uint8_t>(b)) <= adpcm::MAX_SHIFT;
  return valid;
}();

// For a block whose flag byte is at most HIGHEST_FLAG.
inline BlockKind Classify(const uint8_t* b) {
  // A uniform block has its first two bytes equal; in sample data they
  // seldom are, so the sixteen-byte compare is mostly skipped.
  if (b[0] == b[1]) [[unlikely]] {
    uint64_t lo = 0;
    uint64_t hi = 0;
    std::memcpy(&lo, b, 8);
    std::memcpy(&hi, b + 8, 8);
    const uint64_t fill = uint64_t{b[0]} * 0x0101010101010101ULL;
    if (lo == fill && hi == fill) return BlockKind::Uniform;
  }
  if (!VALID_HEAD[b[0]]) return BlockKind::Invalid;
  return (b[1] & adpcm::FLAG_END) ? BlockKind::End : BlockKind::Body;
}

// Four blocks outside a sample that open none and hold no VAG header: each
// has a flag byte above 7 (and is no "VA" of a header), or all 64 bytes are
// zero. Branch-free within the test, so noise and text go by fast.
inline bool SkipsQuad(const uint8_t* q) {
  const auto skips = [](uint8_t flag) { return (flag > HIGHEST_FLAG) & (flag != 'A'); };
  if (skips(q[1]) & skips(q[17]) & skips(q[33]) & skips(q[49])) return true;
  uint64_t words[8];
  std::memcpy(words, q, sizeof words);
  return (words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7]) == 0;
}

// Four blocks inside a sample that neither end it nor move its loop: flag 0
// or 2, a valid first byte, and first two bytes apart (so not uniform).
inline bool IsPlainQuad(const uint8_t* q) {
  const auto plain = [](const uint8_t* b) {
    return ((b[1] & ~adpcm::FLAG_REPEAT) == 0) & (b[0] != b[1]) & VALID_HEAD[b[0]];
  };
  return plain(q) & plain(q + 16) & plain(q + 32) & plain(q + 48);
}

// One stretch of data whose blocks line up: the whole of a plain file, or a
// run of sectors of one layout in a raw image. Logical positions count
// user data bytes from the start of the stretch.
struct Stretch {
  const uint8_t* file = nullptr;
  uint64_t first_byte = 0;  // file offset of the stretch's first sector (or byte)
  uint64_t stride = 0;      // bytes from one sector to the next in the file
  uint32_t data_offset = 0; // user data in each sector
  uint64_t data_bytes = 0;  // user data per sector (the whole file: plain)
  uint64_t length = 0;      // logical bytes

  uint64_t FileOffset(uint64_t pos) const {
    return first_byte + pos / data_bytes * stride + data_offset + pos % data_bytes;
  }
  // The 16 bytes at `pos`, copied into `scratch` only when they cross a
  // sector boundary.
  const uint8_t* Block(uint64_t pos, uint8_t* scratch) const {
    const uint64_t within = pos % data_bytes;
    if (within + BLOCK <= data_bytes) return file + FileOffset(pos);
    for (size_t i = 0; i < BLOCK; ++i) scratch[i] = file[FileOffset(pos + i)];
    return scratch;
  }
};

// The run of ADPCM-looking blocks under way. Kept in a local of the scan
// loop and handed to the slow paths by value, so the hot loop keeps it in
// registers.
struct Run {
  bool open = false;
  uint64_t start = 0;      // logical position of its first block
  uint32_t blocks = 0;
  int64_t loop_block = -1; // the last loop-start block, -1: none
};

class Scanner {
public:
  Scanner(const ScanControl& control, uint64_t total, FileScanResult& result)
      : m_control(control), m_total(total), m_result(result) {}

  // Returns false when cancelled.
  bool Scan(const Stretch& s) {
    uint8_t scratch[BLOCK];
    Run run;
    m_header.reset();
    const uint64_t end = s.length / BLOCK * BLOCK;
    for (uint64_t pos = 0; pos < end;) {
      // Plain files take the fast loop; sectors copy a block that crosses
      // into the next sector.
      const uint64_t stop = std::min(end, pos + REPORT_BYTES);
      if (s.stride == 0) {
        const uint8_t* base = s.file + s.first_byte;
        while (pos < stop) {
          // Four blocks at a time where nothing can change: noise or text
          // outside a sample, zeros outside a sample, plain blocks inside.
          if (stop - pos >= QUAD) {
            const uint8_t* q = base + pos;
            if (!run.open ? SkipsQuad(q) : IsPlainQuad(q)) {
              if (run.open) run.blocks += QUAD / BLOCK;
              pos += QUAD;
              continue;
            }
          }
          run = Step(s, pos, base + pos, run);
          pos += BLOCK;
        }
      } else {
        for (; pos < stop; pos += BLOCK) run = Step(s, pos, s.Block(pos, scratch), run);
      }
      if (m_control.progress) m_control.progress(std::min(m_total, s.FileOffset(pos - 1) + 1), m_total);
      if (m_control.cancel != nullptr && m_control.cancel->load(std::memory_order_relaxed)) return false;
    }
    if (run.open) Emit(s, run, false);
    return true;
  }

private:
  struct Header {
    uint64_t data_begin; // logical
    uint64_t data_end;
    uint32_t rate;
    std::string name;
  };

  // Outside a sample most blocks are noise, text or zeros: the tests that
  // turn them away come first and cost a compare or two.
  [[gnu::always_inline]] inline Run Step(const Stretch& s, uint64_t pos, const uint8_t* b, Run run) {
    const uint8_t flag = b[1];
    if (flag > HIGHEST_FLAG) [[likely]] {
      if (run.open) [[unlikely]] Emit(s, run, false);
      if (b[0] == 'V' && flag == 'A') [[unlikely]] NoteHeader(s, pos);
      run.open = false;
      return run;
    }
    const BlockKind kind = Classify(b);
    if (kind == BlockKind::Uniform || kind == BlockKind::Invalid) {
      if (run.open) [[unlikely]] Emit(s, run, false);
      run.open = false;
      return run;
    }
    if (!run.open) {
      run.open = true;
      run.start = pos;
      run.blocks = 0;
      run.loop_block = -1;
    }
    if ((flag & adpcm::FLAG_LOOP_START) && kind == BlockKind::Body) run.loop_block = run.blocks;
    ++run.blocks;
    if (kind == BlockKind::End) {
      Emit(s, run, true);
      run.open = false;
    }
    return run;
  }

  [[gnu::noinline]] void Emit(const Stretch& s, Run run, bool ended) {
    if (run.blocks < (ended ? MIN_SAMPLE_BLOCKS : UNTERMINATED_MIN_BLOCKS)) return;
    FoundSample sample;
    sample.origin = SampleOrigin::File;
    sample.offset = s.FileOffset(run.start);
    sample.blocks = run.blocks;
    sample.has_end_block = ended;
    if (ended && run.loop_block >= 0) {
      sample.loop_start = static_cast<uint32_t>(run.loop_block) * adpcm::SAMPLES_PER_BLOCK;
      sample.loop_end = run.blocks * adpcm::SAMPLES_PER_BLOCK;
    }
    if (m_header && run.start >= m_header->data_begin && run.start < m_header->data_end) {
      sample.rate = m_header->rate;
      sample.name = m_header->name;
    }
    m_result.samples.push_back(std::move(sample));
  }

  // A VAG header starts here: the samples in its data take its rate.
  [[gnu::noinline]] void NoteHeader(const Stretch& s, uint64_t pos) {
    if (s.length - pos < VAG_HEADER_SIZE) return;
    uint8_t bytes[VAG_HEADER_SIZE];
    for (size_t i = 0; i < VAG_HEADER_SIZE; i += BLOCK) {
      uint8_t scratch[BLOCK];
      std::memcpy(bytes + i, s.stride == 0 ? s.file + s.first_byte + pos + i : s.Block(pos + i, scratch), BLOCK);
    }
    const auto info = ReadVagHeader(bytes);
    if (!info) return;
    m_header = Header{pos + VAG_HEADER_SIZE, pos + VAG_HEADER_SIZE + info->data_size, info->rate, info->name};
  }

  const ScanControl& m_control;
  uint64_t m_total;
  FileScanResult& m_result;
  std::optional<Header> m_header;
};

Stretch PlainStretch(std::span<const uint8_t> bytes) {
  return {bytes.data(), 0, 0, 0, bytes.size(), bytes.size()};
}

Stretch RunStretch(std::span<const uint8_t> bytes, const SectorRun& run) {
  return {bytes.data(), run.first_sector * RAW_SECTOR_BYTES, RAW_SECTOR_BYTES, run.data_offset, run.data_bytes,
          run.DataBytes()};
}

} // namespace

FileScanResult ScanFileBytes(std::span<const uint8_t> bytes, const ScanControl& control) {
  FileScanResult result;
  Scanner scanner(control, bytes.size(), result);
  if (!IsRawSectorImage(bytes)) {
    result.cancelled = !scanner.Scan(PlainStretch(bytes));
    return result;
  }
  result.raw_sectors = true;
  for (const SectorRun& run : SectorRuns(bytes)) {
    if (!scanner.Scan(RunStretch(bytes, run))) {
      result.cancelled = true;
      break;
    }
  }
  return result;
}

std::vector<uint8_t> FileSampleBlocks(std::span<const uint8_t> bytes, const FoundSample& sample) {
  const uint64_t length = sample.Bytes();
  if (!IsRawSectorImage(bytes)) {
    if (sample.offset > bytes.size() || bytes.size() - sample.offset < length) return {};
    return {bytes.begin() + static_cast<ptrdiff_t>(sample.offset),
            bytes.begin() + static_cast<ptrdiff_t>(sample.offset + length)};
  }
  // Find the run and the logical position of the sample's first byte.
  for (const SectorRun& run : SectorRuns(bytes)) {
    const uint64_t run_begin = run.first_sector * RAW_SECTOR_BYTES;
    const uint64_t run_end = run_begin + run.sectors * RAW_SECTOR_BYTES;
    if (sample.offset < run_begin || sample.offset >= run_end) continue;
    const uint64_t in_run = sample.offset - run_begin;
    const uint64_t within = in_run % RAW_SECTOR_BYTES;
    if (within < run.data_offset || within - run.data_offset >= run.data_bytes) return {};
    const Stretch s = RunStretch(bytes, run);
    const uint64_t pos = in_run / RAW_SECTOR_BYTES * run.data_bytes + (within - run.data_offset);
    if (pos > s.length || s.length - pos < length) return {};
    std::vector<uint8_t> out(length);
    for (uint64_t i = 0; i < length; ++i) out[i] = bytes[s.FileOffset(pos + i)];
    return out;
  }
  return {};
}

} // namespace soundscope
