#pragma once

// A save's file name on the card (its first directory frame's name field,
// directory_frames.h): the checks a new name meets, as an uploaded save's
// name meets them, and the frames that carry it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "cardvault/core/directory_record.h"

namespace cardvault {

// Nothing when `name` can name a save on the card whose saves are `listed`
// (as save `except` of them is renamed, when given): 1 to 20 characters
// (the card's limit), no NUL, no byte below 0x20 or above 0x7E, and no
// other listed save of that name. Otherwise a BadValue error saying what
// is wrong with the name, or Unsupported naming the save that has it.
base::Status CheckSaveName(const std::string& name, const std::vector<DirectoryRecord>& listed,
                           std::optional<uint8_t> except = std::nullopt);

// Frames 0-15 with the live save whose first frame is `first_block` named
// `name` (already checked), the rest of the field zero, the checksum
// recomputed. Fails with Changed when no live save called `old_name` starts
// there.
base::Result<std::vector<uint8_t>> RenamedDirectory(std::span<const uint8_t> directory, uint8_t first_block,
                                                    const std::string& old_name, const std::string& name);

} // namespace cardvault
