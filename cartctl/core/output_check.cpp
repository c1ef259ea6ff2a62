/*
 * Compares a command's output file with the card file of each slot and reports the first match as
 * an error.
 */
#include "cartctl/core/output_check.h"

#include "base/same_file.h"

namespace cartctl {

base::Status CheckOutputIsNoCardFile(const Invocation& invocation, std::span<const std::string> card_paths) {
  const std::string* output = invocation.OutputPath();
  if (output == nullptr) return {};
  for (size_t slot = 0; slot < card_paths.size(); ++slot) {
    // An empty path is a slot without a card file, so it is skipped before any comparison.
    if (card_paths[slot].empty() || !base::IsSameFile(card_paths[slot], *output)) continue;
    return base::Error(base::ErrorCode::SameFile,
                       *output + ": expected an output file other than the card file of slot " +
                           std::to_string(slot) + " (" + card_paths[slot] + "), found that card file itself");
  }
  return {};
}

} // namespace cartctl
