#include "common/command_line.h"

#include <vector>

namespace common {

CommandLineNames ReadCommandLineNames(std::span<const std::string> words, CommandLineForm form) {
  CommandLineNames names;
  const size_t wanted = form == CommandLineForm::TwoNames ? 2 : 1;
  size_t taken = 0;
  for (const std::string& word : words) {
    if (taken == wanted) break;
    // Only '-' starts an option here: '/' begins an absolute path. Later
    // words than the names asked for are ignored.
    const size_t start = word.find_first_not_of('-');
    if (start == std::string::npos) continue; // empty, or dashes only
    std::string name = word.substr(start);
    (taken == 0 ? names.first : names.second) = std::move(name);
    ++taken;
  }
  return names;
}

CommandLineNames ReadCommandLineNames(int argc, const char* const* argv, CommandLineForm form) {
  std::vector<std::string> words;
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    if (argv[i] != nullptr) words.emplace_back(argv[i]);
  }
  return ReadCommandLineNames(words, form);
}

} // namespace common
