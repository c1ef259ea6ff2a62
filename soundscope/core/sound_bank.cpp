#include "soundscope/core/sound_bank.h"

#include <cmath>
#include <cstring>
#include <numeric>

#include "base/byte_io.h"
#include "spuenc/core/adpcm_block.h"

namespace soundscope {
namespace {

constexpr size_t PROGRAMS_AT = 0x20;
constexpr size_t PROGRAM_BYTES = 16;
constexpr size_t COUNT_PROGRAMS_AT = 0x12;
constexpr size_t COUNT_TONES_AT = 0x14;
constexpr size_t COUNT_SAMPLES_AT = 0x16;
constexpr size_t TONE_CENTRE_AT = 4;
constexpr size_t TONE_FINE_AT = 5;
constexpr size_t TONE_SAMPLE_AT = 0x1E;
constexpr uint32_t SIZE_UNIT = 8;

base::Error Bad(const std::string& what) { return base::Error(base::ErrorCode::BadFormat, "sound bank: " + what); }

} // namespace

uint64_t SoundBank::BodyBytes() const {
  return std::accumulate(sample_bytes.begin(), sample_bytes.end(), uint64_t{0});
}

bool IsBankHeader(std::span<const uint8_t> bytes) {
  return bytes.size() >= BANK_MAGIC_BYTES && std::memcmp(bytes.data(), "pBAV", BANK_MAGIC_BYTES) == 0;
}

base::Result<SoundBank> ParseBankHeader(std::span<const uint8_t> bytes) {
  if (!IsBankHeader(bytes)) return Bad("expected the magic \"pBAV\" at its start");
  if (bytes.size() < BANK_FIXED_HEADER)
    return base::Error(base::ErrorCode::Truncated, "sound bank: expected a header of at least " +
                                                       std::to_string(BANK_FIXED_HEADER) + " bytes, found " +
                                                       std::to_string(bytes.size()));
  const uint16_t programs = base::LoadU16LE(bytes.data() + COUNT_PROGRAMS_AT);
  const uint16_t samples = base::LoadU16LE(bytes.data() + COUNT_SAMPLES_AT);
  (void)base::LoadU16LE(bytes.data() + COUNT_TONES_AT); // the records say it again, program by program
  if (programs > BANK_PROGRAM_SLOTS)
    return Bad("expected at most 128 programs, found " + std::to_string(programs));
  if (samples > BANK_MAX_SAMPLES) return Bad("expected at most 254 samples, found " + std::to_string(samples));
  SoundBank bank;
  bank.header_bytes = BANK_FIXED_HEADER + programs * BANK_TONES_PER_PROGRAM * BANK_TONE_BYTES + BANK_SIZE_TABLE_BYTES;
  if (bytes.size() < bank.header_bytes)
    return base::Error(base::ErrorCode::Truncated,
                       "sound bank: expected a header of " + std::to_string(bank.header_bytes) + " bytes for " +
                           std::to_string(programs) + " programs, found " + std::to_string(bytes.size()));
  // Tone records: the programs that have tones, in order, one 512-byte
  // group each.
  size_t group = 0;
  for (size_t p = 0; p < BANK_PROGRAM_SLOTS && group < programs; ++p) {
    const uint8_t tones = bytes[PROGRAMS_AT + p * PROGRAM_BYTES];
    if (tones == 0) continue;
    if (tones > BANK_TONES_PER_PROGRAM)
      return Bad("program " + std::to_string(p) + ": expected at most 16 tones, found " + std::to_string(tones));
    const uint8_t* records = bytes.data() + BANK_FIXED_HEADER + group * BANK_TONES_PER_PROGRAM * BANK_TONE_BYTES;
    for (size_t t = 0; t < tones; ++t) {
      const uint8_t* tone = records + t * BANK_TONE_BYTES;
      BankTone entry;
      entry.program = static_cast<int>(p);
      entry.tone = static_cast<int>(t);
      entry.sample = static_cast<int16_t>(base::LoadU16LE(tone + TONE_SAMPLE_AT));
      entry.centre = tone[TONE_CENTRE_AT];
      entry.fine = tone[TONE_FINE_AT];
      if (entry.sample < 1 || entry.sample > samples)
        return Bad("program " + std::to_string(p) + " tone " + std::to_string(t) + ": expected a sample 1-" +
                   std::to_string(samples) + ", found " + std::to_string(entry.sample));
      bank.tones.push_back(entry);
    }
    ++group;
  }
  const uint8_t* table = bytes.data() + bank.header_bytes - BANK_SIZE_TABLE_BYTES;
  uint64_t offset = 0;
  for (size_t n = 1; n <= samples; ++n) {
    const uint32_t size = uint32_t{base::LoadU16LE(table + 2 * n)} * SIZE_UNIT;
    bank.sample_bytes.push_back(size);
    bank.sample_offsets.push_back(offset);
    offset += size;
  }
  return bank;
}

uint32_t BankToneRate(uint8_t centre, uint8_t fine) {
  const double semitones = 60.0 - centre - fine / 128.0;
  const double rate = std::round(44100.0 * std::exp2(semitones / 12.0));
  return rate < 1.0 ? 1 : rate > 4.0e9 ? 4000000000u : static_cast<uint32_t>(rate);
}

base::Result<std::vector<FoundSample>> BankSamples(const SoundBank& bank, std::span<const uint8_t> body,
                                                   uint64_t body_offset) {
  for (size_t i = 0; i < bank.sample_bytes.size(); ++i) {
    const uint64_t end = bank.sample_offsets[i] + bank.sample_bytes[i];
    if (end > body.size())
      return base::Error(base::ErrorCode::Truncated,
                         "sound bank: sample " + std::to_string(i + 1) + " ends at byte " + std::to_string(end) +
                             " of the body, past its end: the body holds " + std::to_string(body.size()) +
                             " bytes");
  }
  const auto make = [&](int number) {
    const size_t i = static_cast<size_t>(number - 1);
    const auto blocks = body.subspan(bank.sample_offsets[i], bank.sample_bytes[i] / adpcm::BLOCK_BYTES * 16);
    FoundSample sample;
    sample.origin = SampleOrigin::Bank;
    sample.offset = body_offset + bank.sample_offsets[i];
    sample.blocks = static_cast<uint32_t>(blocks.size() / adpcm::BLOCK_BYTES);
    sample.bank_sample = number;
    sample.has_end_block = false;
    for (size_t b = 0; b < sample.blocks; ++b)
      if (blocks[b * adpcm::BLOCK_BYTES + 1] & adpcm::FLAG_END) sample.has_end_block = true;
    SetLoopFromBlocks(sample, blocks);
    return sample;
  };
  std::vector<FoundSample> samples;
  std::vector<bool> played(bank.sample_bytes.size(), false);
  for (const BankTone& tone : bank.tones) {
    FoundSample sample = make(tone.sample);
    sample.program = tone.program;
    sample.tone = tone.tone;
    sample.rate = BankToneRate(tone.centre, tone.fine);
    played[static_cast<size_t>(tone.sample - 1)] = true;
    samples.push_back(std::move(sample));
  }
  for (size_t i = 0; i < played.size(); ++i)
    if (!played[i] && bank.sample_bytes[i] > 0) samples.push_back(make(static_cast<int>(i + 1)));
  return samples;
}

} // namespace soundscope
