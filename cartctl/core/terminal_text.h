#pragma once

// Text that came from a card or a file, made safe to print on a terminal.
// A save name or title is whatever bytes the card holds: an ESC there would
// reach the terminal as the start of a control sequence (retitle the
// window, clear the screen, move the cursor). Listings and messages for
// people show such bytes as escapes; `--json` keeps them, escaped its own
// way.

#include <string>
#include <string_view>

namespace cartctl {

// `text` with every C0 control byte (0x00 to 0x1F) and DEL (0x7F) shown as
// "\xNN" (two upper-case hex digits); every other byte as it is. In UTF-8
// those bytes never occur inside a longer character, so UTF-8 text stays
// UTF-8.
std::string ShowControlBytes(std::string_view text);

} // namespace cartctl
