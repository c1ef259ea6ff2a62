/*
 * Builds the two filter lists, which differ only in order, and makes a save's name usable as a
 * file name.
 */
#include "cardvault/core/file_choices.h"

#include <algorithm>

namespace cardvault {

std::vector<ChooserFilter> CardFileFilters() { return {CARD_FILES_FILTER, SAVE_FILES_FILTER}; }

std::vector<ChooserFilter> SaveFileFilters() { return {SAVE_FILES_FILTER, CARD_FILES_FILTER}; }

std::string SaveFileName(const DirectoryRecord& record, std::string_view extension) {
  std::string name = record.Name();
  for (char& c : name) {
    // Where char is signed, bytes from 0x80 up would otherwise compare below 0x20 and be replaced.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) name = "save";
  return name + std::string(extension);
}

} // namespace cardvault
