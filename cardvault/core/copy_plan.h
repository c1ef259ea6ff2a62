#pragma once

// Copying a save to the card in the other slot: what is known of that
// card, and whether the save can go there.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.h"
#include "cardvault/core/directory_record.h"

namespace cardvault {

// A slot as a directory listing without icons finds it. Taking it changes
// none of the session's flags, which describe the slot being managed.
struct SlotSurvey {
  bool card = false; // a card that could be listed
  std::vector<DirectoryRecord> records;
  uint32_t used_blocks = 0;
  base::Status status; // the link failure that ended the listing, if any
};

enum class CopyVerdict {
  Ok,             // copy it (replacing `replaces` first when set)
  NoCard,         // the other slot has no card that could be listed
  NotEnoughSpace, // "Not enough space."
};
struct CopyPlan {
  CopyVerdict verdict = CopyVerdict::Ok;
  std::optional<uint8_t> replaces; // file number of the save of the same name on the target (NumberOf)
};

// The plan for copying the save of `source` onto the card `target`
// describes. As for an upload, the blocks of a save about to be replaced
// still count as used: the copy deletes it only once the new save is sure
// to fit beside it, so a failed write never costs more than that save.
CopyPlan PlanCopy(const DirectoryRecord& source, const SlotSurvey& target);

} // namespace cardvault
