#pragma once

// The file a command writes must not be a card file behind the built-in
// cartridge: the command reads that card, and the card is written back to
// its file when it changes, so writing over it destroys the card.

#include <span>
#include <string>

#include "base/error.h"
#include "cartctl/core/invocation.h"

namespace cartctl {

// Fails with SameFile when the invocation's output file (OutputPath) is the
// same file, by device and inode, as the card file of a slot
// (`card_paths[slot]`, empty for a slot without one). Names that do not
// exist yet are never the same file.
base::Status CheckOutputIsNoCardFile(const Invocation& invocation, std::span<const std::string> card_paths);

} // namespace cartctl
