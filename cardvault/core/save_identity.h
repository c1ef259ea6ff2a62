#pragma once

// What a save's file name tells of its game. A name the console's own
// convention made starts with 'B', a region letter, the product code
// (10 characters, "SLUS-00958") and then the game's own part:
//   "BASLUS-00958GS2-1" -> region America, product code SLUS-00958.
// Names that do not follow it (a homebrew's, an old tool's) tell nothing.

#include <string>
#include <string_view>

namespace cardvault {

inline constexpr size_t PRODUCT_CODE_LENGTH = 10;

// The product code, or empty.
std::string ProductCodeOf(std::string_view name);
// "America", "Europe" or "Japan", or empty.
std::string_view RegionOf(std::string_view name);

} // namespace cardvault
