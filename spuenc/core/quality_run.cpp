#include "spuenc/core/quality_run.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace spuenc {
namespace {

using adpcm::BLOCK_BYTES;
using adpcm::SAMPLES_PER_BLOCK;

struct Piece {
  size_t first_block = 0;
  size_t block_count = 0;
  std::vector<DecoderHistory> ends; // the guessed run's history after each block
};

void WriteBlock(QualityEncoder& encoder, std::span<const int16_t> samples, size_t block,
                std::span<uint8_t> out) {
  const auto block_samples = samples.subspan(block * SAMPLES_PER_BLOCK).first<SAMPLES_PER_BLOCK>();
  const EncodedBlock encoded = encoder.EncodeBlock(block_samples, 0);
  std::copy(encoded.begin(), encoded.end(), out.begin() + static_cast<ptrdiff_t>(block * BLOCK_BYTES));
}

void EncodeGuessedPiece(const QualitySettings& settings, std::span<const int16_t> samples, Piece& piece,
                        std::span<uint8_t> out) {
  const size_t first_sample = piece.first_block * SAMPLES_PER_BLOCK;
  QualityEncoder encoder(settings, {samples[first_sample - 1], samples[first_sample - 2]});
  piece.ends.resize(piece.block_count);
  for (size_t b = 0; b < piece.block_count; ++b) {
    WriteBlock(encoder, samples, piece.first_block + b, out);
    piece.ends[b] = encoder.History();
  }
}

} // namespace

base::Status EncodeQualityRun(QualityEncoder& encoder, std::span<const int16_t> samples, int threads,
                              std::span<uint8_t> out) {
  if (samples.size() % SAMPLES_PER_BLOCK != 0) {
    return base::Error(base::ErrorCode::BadValue, "quality run: expected whole blocks of 28 samples, found " +
                                                      std::to_string(samples.size()) + " samples");
  }
  const size_t block_count = samples.size() / SAMPLES_PER_BLOCK;
  if (out.size() < block_count * BLOCK_BYTES) {
    return base::Error(base::ErrorCode::BadValue, "quality run: expected room for " +
                                                      std::to_string(block_count * BLOCK_BYTES) +
                                                      " bytes, found " + std::to_string(out.size()));
  }
  // A piece needs its two samples before it for its guess, and a short
  // piece gains nothing from a thread of its own.
  constexpr size_t MIN_PIECE_BLOCKS = 64;
  const size_t piece_count =
      std::clamp<size_t>(block_count / MIN_PIECE_BLOCKS, 1, static_cast<size_t>(std::max(threads, 1)));
  std::vector<Piece> pieces(piece_count);
  for (size_t p = 0; p < piece_count; ++p) {
    pieces[p].first_block = block_count * p / piece_count;
    pieces[p].block_count = block_count * (p + 1) / piece_count - pieces[p].first_block;
  }

  {
    // Each worker writes only its own piece's blocks and histories.
    const QualitySettings settings = encoder.Settings();
    std::vector<std::jthread> workers;
    for (size_t p = 1; p < piece_count; ++p) {
      workers.emplace_back([&, p] { EncodeGuessedPiece(settings, samples, pieces[p], out); });
    }
    for (size_t b = 0; b < pieces[0].block_count; ++b) WriteBlock(encoder, samples, b, out);
  } // the workers are joined here

  for (size_t p = 1; p < piece_count; ++p) {
    const Piece& piece = pieces[p];
    size_t b = 0;
    for (; b < piece.block_count; ++b) {
      WriteBlock(encoder, samples, piece.first_block + b, out);
      if (encoder.History() == piece.ends[b]) break;
    }
    // The histories met after block b: the rest of the piece stands, and
    // the encoder takes up from its end.
    if (b < piece.block_count) encoder = QualityEncoder(encoder.Settings(), piece.ends.back());
  }
  return {};
}

} // namespace spuenc
