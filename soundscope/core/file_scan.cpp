#include "soundscope/core/file_scan.h"

#include <algorithm>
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

enum class BlockKind : uint8_t { Uniform, Invalid, Body, End };

inline BlockKind Classify(const uint8_t* b) {
  const uint8_t flag = b[1];
  if (flag > HIGHEST_FLAG) return BlockKind::Invalid; // the common case in noise and text
  uint64_t lo = 0;
  uint64_t hi = 0;
  std::memcpy(&lo, b, 8);
  std::memcpy(&hi, b + 8, 8);
  const uint64_t fill = uint64_t{b[0]} * 0x0101010101010101ULL;
  if (lo == fill && hi == fill) return BlockKind::Uniform;
  if (adpcm::BlockFilter(b[0]) >= adpcm::FILTER_COUNT || adpcm::BlockShift(b[0]) > adpcm::MAX_SHIFT)
    return BlockKind::Invalid;
  return (flag & adpcm::FLAG_END) ? BlockKind::End : BlockKind::Body;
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

class Scanner {
public:
  Scanner(const ScanControl& control, uint64_t total, FileScanResult& result)
      : m_control(control), m_total(total), m_result(result) {}

  // Returns false when cancelled.
  bool Scan(const Stretch& s) {
    uint8_t scratch[BLOCK];
    m_open = false;
    m_header.reset();
    const uint64_t end = s.length / BLOCK * BLOCK;
    uint64_t next_report = 0;
    for (uint64_t pos = 0; pos < end;) {
      // Blocks up to the next report lie in one piece of a sector, or need
      // the slow path; plain files take the fast loop.
      const uint64_t stop = std::min(end, pos + REPORT_BYTES);
      if (s.stride == 0) {
        const uint8_t* base = s.file + s.first_byte;
        for (; pos < stop; pos += BLOCK) Step(s, pos, base + pos);
      } else {
        for (; pos < stop; pos += BLOCK) Step(s, pos, s.Block(pos, scratch));
      }
      if (pos >= next_report || pos == end) {
        next_report = pos + REPORT_BYTES;
        if (m_control.progress) m_control.progress(std::min(m_total, s.FileOffset(pos - 1) + 1), m_total);
        if (m_control.cancel != nullptr && m_control.cancel->load(std::memory_order_relaxed)) return false;
      }
    }
    Close(s, false);
    return true;
  }

private:
  struct Header {
    uint64_t data_begin; // logical
    uint64_t data_end;
    uint32_t rate;
    std::string name;
  };

  void Step(const Stretch& s, uint64_t pos, const uint8_t* b) {
    switch (Classify(b)) {
    case BlockKind::Uniform: Close(s, false); return;
    case BlockKind::Invalid:
      Close(s, false);
      if (b[0] == 'V' && b[1] == 'A') NoteHeader(s, pos);
      return;
    case BlockKind::Body:
      if (!m_open) Open(pos);
      if (b[1] & adpcm::FLAG_LOOP_START) m_loop_block = m_blocks;
      ++m_blocks;
      return;
    case BlockKind::End:
      if (!m_open) Open(pos);
      ++m_blocks;
      Close(s, true);
      return;
    }
  }

  void Open(uint64_t pos) {
    m_open = true;
    m_start = pos;
    m_blocks = 0;
    m_loop_block.reset();
  }

  void Close(const Stretch& s, bool ended) {
    if (!m_open) return;
    m_open = false;
    if (m_blocks < (ended ? MIN_SAMPLE_BLOCKS : UNTERMINATED_MIN_BLOCKS)) return;
    FoundSample sample;
    sample.origin = SampleOrigin::File;
    sample.offset = s.FileOffset(m_start);
    sample.blocks = m_blocks;
    sample.has_end_block = ended;
    if (ended && m_loop_block) {
      sample.loop_start = *m_loop_block * adpcm::SAMPLES_PER_BLOCK;
      sample.loop_end = m_blocks * adpcm::SAMPLES_PER_BLOCK;
    }
    if (m_header && m_start >= m_header->data_begin && m_start < m_header->data_end) {
      sample.rate = m_header->rate;
      sample.name = m_header->name;
    }
    m_result.samples.push_back(std::move(sample));
  }

  // A VAG header starts here: the samples in its data take its rate.
  void NoteHeader(const Stretch& s, uint64_t pos) {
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
  bool m_open = false;
  uint64_t m_start = 0;
  uint32_t m_blocks = 0;
  std::optional<uint32_t> m_loop_block;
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
