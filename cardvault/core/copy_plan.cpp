/*
 * Checks the target for a card, then for room, then for a save of the same name.
 */
#include "cardvault/core/copy_plan.h"

#include "base/card_geometry.h"
#include "cardvault/core/listed_save.h"

namespace cardvault {

CopyPlan PlanCopy(const DirectoryRecord& source, const SlotSurvey& target) {
  CopyPlan plan;
  if (!target.card) {
    plan.verdict = CopyVerdict::NoCard;
    return plan;
  }
  // 12 used plus 3 fits exactly; 13 plus 3 is refused.
  if (target.used_blocks + source.BlockCount() > base::CARD_DATA_BLOCKS) {
    plan.verdict = CopyVerdict::NotEnoughSpace;
    return plan;
  }
  plan.replaces = NumberOf(source.Name(), target.records);
  return plan;
}

} // namespace cardvault
