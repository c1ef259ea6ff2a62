#include "wordpeek/core/command_line.h"

namespace wordpeek {

std::string ImageNameFromArguments(std::span<const std::string_view> arguments) {
  for (std::string_view word : arguments) {
    if (word.starts_with('-')) word.remove_prefix(1);
    if (!word.empty()) return std::string(word);
  }
  return {};
}

} // namespace wordpeek
