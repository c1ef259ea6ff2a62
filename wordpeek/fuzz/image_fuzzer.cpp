// Feeds arbitrary bytes to the image check and the word table code: once as
// they are, and once laid over the names and word table of a marked image
// so that the decoder sees long, unterminated and switching texts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "wordpeek/core/game_text.h"
#include "wordpeek/core/word_image.h"

using namespace wordpeek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  (void)IsWordImage(input);
  (void)DecodeGameText(input, 0);
  if (size > 0) (void)DecodeGameText(input, data[0]);

  std::vector<uint8_t> image(IMAGE_SIZE, 0);
  std::copy(IMAGE_MARKER.begin(), IMAGE_MARKER.end(), image.begin() + MARKER_OFFSET);
  size_t start = COMPANION_NAME_OFFSET;
  std::copy_n(data, std::min(size, IMAGE_SIZE - start), image.begin() + static_cast<ptrdiff_t>(start));
  if (!IsWordImage(image)) __builtin_trap();

  auto words = WordList(image);
  (void)TitleText(image);
  (void)ClipboardText(image);
  for (const auto& word : words) (void)DeleteQuestion(word);
  if (!words.empty()) {
    size_t index = size % words.size();
    if (!ClearWord(image, index)) __builtin_trap();
    if (WordList(image).size() != words.size() - 1) __builtin_trap();
  }
  return 0;
}
