#pragma once

// Reading and writing soundscope's files: SBD images, a sample's blocks
// (headerless VAG), WAV files, and every listed sample at once.
//
// Every write replaces its file through a temporary file beside it renamed
// into place, so a failed save leaves no new file and an existing file as it
// was. Errors name the path and the reason.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace soundscope {

// Reads an SBD file (opened for reading only). The file must hold exactly
// SOUND_MEMORY_BYTES; otherwise BadFormat naming the size expected and found.
base::Result<std::vector<uint8_t>> ReadSbdFile(const std::string& path);

// Replaces `path` with `bytes`.
base::Status SaveBytes(const std::string& path, std::span<const uint8_t> bytes);

// The bytes of a headerless VAG file of the sample at `start`: its blocks
// as they lie in memory up to and including its end block (MeasureSample).
std::span<const uint8_t> SampleVagBytes(std::span<const uint8_t> memory, uint32_t start);

// "01AC00": the six-digit name of a sample at `offset`, as the list shows it.
std::string SampleName(uint32_t offset);

// The two files "Save All Samples" writes for the sample at `offset` in
// `folder`: OFFSET.VAG and OFFSET.WAV.
std::string SampleFilePath(const std::string& folder, uint32_t offset, const char* extension);

// Writes OFFSET.VAG (the sample's blocks) and OFFSET.WAV (its decoded PCM
// at `rate`, with its loop as a "smpl" chunk) for every offset in `starts`,
// in order, into `folder`. Stops at the first failure; the files written
// before it are complete. `rate` must not be 0. Returns the count of
// samples saved.
base::Result<size_t> SaveAllSamples(std::span<const uint8_t> memory, std::span<const uint32_t> starts,
                                    const std::string& folder, uint32_t rate);

} // namespace soundscope
