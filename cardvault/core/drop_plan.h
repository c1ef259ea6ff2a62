#pragma once

// Files dropped on the window from the desktop: what becomes of each.
//
// Every path is read once, here, as Upload File reads a chosen file (a
// regular file only, size-limited). A card (a card file of any container
// whose card starts "MC") loads into the slot it was dropped on: the first
// one does; any further card file is left out. Every other readable file
// is uploaded, one after another in the order dropped, through Upload
// File's own checks and questions, "This File is not MC Data." included
// (a file too long to be a save gets that, as from the chooser). A path
// that cannot be read (a folder, a FIFO, a device, a file that is gone or
// not readable) is left out with the reading's own message; a path dropped
// twice is taken once.

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cardvault {

enum class DropKind {
  Upload,   // meets Upload File's checks with `bytes`
  TooLarge, // longer than any card or save file: not MC data
};

struct DroppedSave {
  std::string path;
  DropKind kind = DropKind::Upload;
  std::vector<uint8_t> bytes; // the whole file, for Upload
};

struct DropRefusal {
  std::string path;
  std::string reason; // for people: the reading's message, or why it was left out
};

struct DropPlan {
  std::optional<std::string> card_file; // the card file to load into the slot
  std::vector<DroppedSave> uploads;     // in the order dropped
  std::vector<DropRefusal> refused;     // in the order dropped
};

DropPlan PlanDrop(std::span<const std::string> paths);

} // namespace cardvault
