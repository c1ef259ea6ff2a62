/*
 * Walks the fixed fields of a WAV head in file order and reports the first one that fails. The
 * caller then fetches the bytes at `data_chunk_offset` and passes them to CheckDataChunk.
 */
#include "spuenc/core/wav_header.h"

#include "base/byte_io.h"

#include <cstring>

namespace spuenc {
namespace {

// The length test runs first, so a short input gives false instead of a read past its end.
bool HasText(std::span<const uint8_t> bytes, size_t offset, const char* text) {
  const size_t length = std::strlen(text);
  return offset + length <= bytes.size() && std::memcmp(bytes.data() + offset, text, length) == 0;
}

} // namespace

WavFormat CheckWavFormat(std::span<const uint8_t> head) {
  WavFormat format;
  base::ByteReader reader(head);
  if (!HasText(head, 8, "WAVE") || !HasText(head, 12, "fmt")) return format;
  const auto fmt_size = reader.Seek(16) ? reader.ReadU32LE() : std::nullopt;
  if (!fmt_size) return format;
  // Widened to 64 bits so that a huge chunk size cannot wrap round; the usual 16 gives 36.
  format.data_chunk_offset = 20 + uint64_t{*fmt_size};

  // `check` is set to the next failure before each read, so a missing field and a wrong value
  // return the same result.
  format.check = WavCheck::NotPcm;
  const auto tag = reader.ReadU16LE();
  if (!tag || *tag != 1) return format;
  format.check = WavCheck::NotMono;
  const auto channels = reader.ReadU16LE();
  if (!channels || *channels != 1) return format;
  format.check = WavCheck::Not16Bit;
  const auto rate = reader.ReadU32LE();
  if (!rate) return format;
  format.sample_rate = *rate;
  // byte rate and block alignment are skipped
  const auto bits = reader.Skip(6) ? reader.ReadU16LE() : std::nullopt;
  if (!bits || *bits != 16) return format;
  format.check = WavCheck::Ok;
  return format;
}

bool IsUsableSampleRate(uint32_t rate) { return rate >= MIN_SAMPLE_RATE && rate <= MAX_SAMPLE_RATE; }

WavData CheckDataChunk(std::span<const uint8_t> chunk) {
  WavData data;
  if (!HasText(chunk, 0, "data")) return data;
  base::ByteReader reader(chunk, 4);
  const auto size = reader.ReadU32LE();
  if (!size) return data; // the chunk ends inside its own header
  data.check = WavCheck::Ok;
  data.data_size = *size;
  return data;
}

} // namespace spuenc
