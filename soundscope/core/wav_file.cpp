#include "soundscope/core/wav_file.h"

#include "base/byte_io.h"

namespace soundscope {
namespace {

void WriteTag(base::ByteWriter& w, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) w.WriteU8(static_cast<uint8_t>(tag[i]));
}

void WriteHeaderAndData(base::ByteWriter& w, std::span<const int16_t> pcm, uint32_t rate,
                        uint32_t riff_size) {
  const uint32_t pcm_bytes = static_cast<uint32_t>(pcm.size() * 2);
  WriteTag(w, "RIFF");
  w.WriteU32LE(riff_size);
  WriteTag(w, "WAVE");
  WriteTag(w, "fmt ");
  w.WriteU32LE(16);
  w.WriteU16LE(1);
  w.WriteU16LE(1);
  w.WriteU32LE(rate);
  w.WriteU32LE(2 * rate);
  w.WriteU16LE(2);
  w.WriteU16LE(16);
  WriteTag(w, "data");
  w.WriteU32LE(pcm_bytes);
  for (int16_t sample : pcm) w.WriteU16LE(static_cast<uint16_t>(sample));
}

} // namespace

std::string LoopComment(size_t start, size_t end) {
  return "loop start " + std::to_string(start) + ", end " + std::to_string(end) + " (sample frames)";
}

std::vector<uint8_t> BuildWavFile(std::span<const int16_t> pcm, uint32_t rate) {
  std::vector<uint8_t> file;
  file.reserve(WAV_HEADER_BYTES + pcm.size() * 2);
  base::ByteWriter w(file);
  WriteHeaderAndData(w, pcm, rate, static_cast<uint32_t>(pcm.size() * 2 + 36));
  return file;
}

std::vector<uint8_t> BuildLoopedWavFile(std::span<const int16_t> pcm, uint32_t rate,
                                        std::optional<size_t> loop_start) {
  if (!loop_start || *loop_start >= pcm.size() || rate == 0) return BuildWavFile(pcm, rate);
  const size_t last = pcm.size() - 1;
  // The comment's chunk counts its zero byte; a pad byte keeps the next
  // chunk at an even offset.
  const std::string comment = LoopComment(*loop_start, last);
  const size_t comment_bytes = comment.size() + 1;
  const size_t padded_bytes = comment_bytes + (comment_bytes & 1);
  const uint32_t list_bytes = static_cast<uint32_t>(4 + 8 + padded_bytes);
  std::vector<uint8_t> file;
  file.reserve(WAV_HEADER_BYTES + pcm.size() * 2 + SMPL_CHUNK_BYTES + 8 + list_bytes);
  base::ByteWriter w(file);
  // Samples are two bytes each, so the data chunk never needs a pad byte.
  WriteHeaderAndData(w, pcm, rate,
                     static_cast<uint32_t>(pcm.size() * 2 + 36 + SMPL_CHUNK_BYTES + 8 + list_bytes));
  WriteTag(w, "smpl");
  w.WriteU32LE(SMPL_CHUNK_BYTES - 8);
  w.WriteU32LE(0);
  w.WriteU32LE(0);
  w.WriteU32LE(static_cast<uint32_t>(1000000000.0 / rate + 0.5));
  w.WriteU32LE(SMPL_UNITY_NOTE);
  w.WriteU32LE(0);
  w.WriteU32LE(0);
  w.WriteU32LE(0);
  w.WriteU32LE(1);
  w.WriteU32LE(0);
  w.WriteU32LE(0);
  w.WriteU32LE(0);
  w.WriteU32LE(static_cast<uint32_t>(*loop_start));
  w.WriteU32LE(static_cast<uint32_t>(last));
  w.WriteU32LE(0);
  w.WriteU32LE(0);
  WriteTag(w, "LIST");
  w.WriteU32LE(list_bytes);
  WriteTag(w, "INFO");
  WriteTag(w, "ICMT");
  w.WriteU32LE(static_cast<uint32_t>(comment_bytes));
  w.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(comment.data()), comment.size()));
  w.WriteZeros(padded_bytes - comment.size());
  return file;
}

} // namespace soundscope
