// Command-line words from arbitrary bytes: NUL separates the words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cheatsmith/app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Starts with one empty word, so empty input still passes a word; a trailing NUL or two in a row
  // also give empty words.
  std::vector<std::string> words(1);
  for (size_t k = 0; k < size; ++k) {
    if (data[k] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[k]));
    }
  }
  const cheatsmith::Settings settings = cheatsmith::ReadCommandLine(words);
  // Whatever the words say, the block size must come out within range.
  if (settings.block_size < 1 || settings.block_size > cheatsmith::MAX_CHOSEN_BLOCK_SIZE) __builtin_trap();
  return 0;
}
