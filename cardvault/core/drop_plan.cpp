/*
 * Sorts dropped paths into a card file, uploads and refusals by reading each distinct path and
 * judging its length and content.
 */
#include "cardvault/core/drop_plan.h"

#include <algorithm>

#include "base/file_io.h"
#include "cardvault/core/save_file.h"

namespace cardvault {

DropPlan PlanDrop(std::span<const std::string> paths) {
  DropPlan plan;
  std::vector<std::string> seen;
  for (const std::string& path : paths) {
    // Paths are compared as text, so two spellings of one file count as two.
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
    seen.push_back(path);
    // Card files are the longest files either kind of drop takes.
    auto bytes = base::ReadWholeFile(path, MAX_CARD_CONTAINER_SIZE);
    if (!bytes) {
      if (bytes.Failure().Code() == base::ErrorCode::TooLarge)
        plan.uploads.push_back({path, DropKind::TooLarge, {}});
      else
        plan.refused.push_back({path, bytes.Failure().Message()});
      continue;
    }
    // Tested before the save limit below, since a card file may be longer than a save and would
    // otherwise be reported as too long.
    if (CardOfFile(*bytes, path)) {
      if (!plan.card_file)
        plan.card_file = path;
      else
        plan.refused.push_back(
            {path, path + ": one card file loads into a slot at a time; " + *plan.card_file + " was loaded"});
      continue;
    }
    if (bytes->size() > MAX_SAVE_CONTAINER_SIZE) {
      plan.uploads.push_back({path, DropKind::TooLarge, {}});
      continue;
    }
    // The bytes travel with the plan, so the upload uses exactly what was judged here.
    plan.uploads.push_back({path, DropKind::Upload, std::move(*bytes)});
  }
  return plan;
}

} // namespace cardvault
