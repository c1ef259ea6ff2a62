#pragma once

// QualityEncoder on several threads, with exactly the output of one
// encoder fed every block in order, whatever the number of threads.
//
// The run is cut into one piece per thread. The first piece is encoded
// from the decoder's true history; each later piece, at the same time,
// from a guessed one: the input's own two samples before it. Then, piece
// after piece, the blocks of a guessed piece are encoded again from the
// true history until the decoder's history after a block equals the one
// the guessed run had there: from that block on the two runs are the same
// search from the same state, so the rest of the guessed piece stands.
// Histories usually meet within a few dozen blocks; where they never do,
// the whole piece is encoded again, and the result is still the same.

#include "base/error.h"
#include "spuenc/core/quality_encoder.h"

#include <cstdint>
#include <span>

namespace spuenc {

// Encodes `samples` (a whole number of blocks) with `encoder`, moving it
// on, into `out` (16 bytes per block, flag byte 0), on up to `threads`
// threads. BadValue when the samples are not whole blocks or `out` is too
// small; nothing is written then.
base::Status EncodeQualityRun(QualityEncoder& encoder, std::span<const int16_t> samples, int threads,
                              std::span<uint8_t> out);

} // namespace spuenc
