#pragma once

// A save as a directory listing showed it, and whether the card still holds
// it at that file number. A file number means something only on the card
// it was listed from: another program (an emulator writing its card file)
// or a swapped card can put another save at the same number.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cardvault/core/directory_record.h"

namespace cardvault {

struct ListedSave {
  uint8_t number = 0;     // its file number in that listing
  DirectoryRecord record; // its record there
};

// The listed save at `number` of `records`, or nothing when `number` is
// empty or not in `records`.
std::optional<ListedSave> ListedAt(const std::vector<DirectoryRecord>& records,
                                   std::optional<uint8_t> number);

// The file number of the first save named `name` in `records` (a card holds
// one save of a name; a directory that repeats one is taken at its first).
std::optional<uint8_t> NumberOf(const std::string& name, const std::vector<DirectoryRecord>& records);

// Nothing when file `chosen.number` of `records` (a card's directory as read
// now) is still the chosen save: the same name, first block and size.
// Otherwise what changed, in words for a message ("the save named X is
// gone, and number 2 is Y now").
std::optional<std::string> ChangeOf(const ListedSave& chosen, const std::vector<DirectoryRecord>& records);

} // namespace cardvault
