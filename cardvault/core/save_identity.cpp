/*
 * Tells a save's region and product code from fixed positions in its name; ProductCodeOf leans on
 * RegionOf's letter table.
 */
#include "cardvault/core/save_identity.h"

namespace cardvault {
namespace {

// At least 12 characters, so that the substr in ProductCodeOf yields all ten.
bool Conventional(std::string_view name) {
  return name.size() >= 2 + PRODUCT_CODE_LENGTH && name[0] == 'B' && !RegionOf(name).empty();
}

} // namespace

std::string_view RegionOf(std::string_view name) {
  if (name.size() < 2 || name[0] != 'B') return {};
  switch (name[1]) {
  case 'A':
    return "America";
  case 'E':
    return "Europe";
  case 'I':
    return "Japan";
  default:
    return {};
  }
}

std::string ProductCodeOf(std::string_view name) {
  if (!Conventional(name)) return {};
  return std::string(name.substr(2, PRODUCT_CODE_LENGTH));
}

} // namespace cardvault
