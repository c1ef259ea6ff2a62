#pragma once

// Card files in the built-in cartridge's slots, as cardvault opens them:
// from its command line, File > Open Card File..., New Card File..., the
// recent files, or a card file dropped on the window. The cartridge reads
// and writes them (link/builtin_console.h): a name with no file yet is a
// freshly formatted card, written at the first change in the container its
// extension calls for.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "link/port_settings.h"

namespace cardvault {

// Whether `path` can be a slot's card file: a file that is there must read
// as a card in one of the containers (a folder, a FIFO, a file of 4 GiB or
// one no container reads is refused with the reason, naming the file); a
// name with no file yet is a fresh card. BadFormat when it cannot.
base::Status CheckCardFile(const std::string& path);

// `path` made absolute (against the working folder), so that a card file
// named on the command line stays the same file in the recent list.
std::string AbsoluteCardPath(const std::string& path);

// `settings` with the built-in cartridge in force and `path` (absolute)
// as the card file of `slot`, when CheckCardFile accepts it; the other
// slot's card file stays. Nothing is saved.
base::Result<comms::PortSettings> WithCardFile(comms::PortSettings settings, uint8_t slot,
                                               const std::string& path);

// Writes a freshly formatted card (FormattedCardImage) to `path` in the container of its extension,
// replacing a file that is there (through a temporary file).
base::Status WriteBlankCardFile(const std::string& path);

// What the window's title says of a slot: its card file's name (without
// the folder), or `port` (DescribePort's words) when the slot has none.
std::string SlotLabel(const comms::PortSettings& settings, uint8_t slot, const std::string& port);

} // namespace cardvault
