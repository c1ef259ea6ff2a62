#pragma once

// The PocketStation's 32 x 32 display as text for a terminal: 16 lines of
// 32 characters, each character two pixels stacked (upper and lower half
// blocks, a full block, or a blank), in UTF-8, each line ending in '\n'.

#include <string>

#include "cardvault/core/pocket_picture.h"

namespace cartctl {

inline constexpr unsigned SCREEN_TEXT_LINES = cardvault::DISPLAY_SIDE / 2;

std::string ScreenText(const cardvault::DisplayPicture& picture);

} // namespace cartctl
