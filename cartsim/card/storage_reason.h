#pragma once

// Why writing a card file failed, as the card service tells the PC
// (link/storage_failure.h). The file functions of base/ end their messages
// with the system's own words for the error ("...: No space left on
// device"); those words are matched against the errors a write can meet.

#include "base/error.h"
#include "link/storage_failure.h"

namespace cartsim {

comms::StorageFailure StorageFailureOf(const base::Error& error);

} // namespace cartsim
