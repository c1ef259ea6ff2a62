#include "link/comms.h"

namespace comms {

// The "Setting Port" window belongs to the platform layer; until it is
// built here, the dialog cannot be shown and reports failure.
bool DialogBoxComms(LinkRecord& link, int reserved) {
  (void)link;
  (void)reserved;
  return false;
}

} // namespace comms
