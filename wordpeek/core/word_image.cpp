#include "wordpeek/core/word_image.h"

#include <algorithm>

#include "wordpeek/core/game_text.h"
#include "wordpeek/core/messages.h"

namespace wordpeek {
namespace {

// Image offset of each listed record, in table order. Records that lie past
// the end of a short buffer are left out.
std::vector<size_t> ListedRecords(std::span<const uint8_t> image) {
  std::vector<size_t> offsets;
  for (size_t r = 0; r < WORD_RECORD_COUNT; ++r) {
    size_t offset = WORD_TABLE_OFFSET + r * WORD_RECORD_SIZE;
    if (offset + WORD_RECORD_SIZE > image.size()) break;
    if (image[offset] != 0) offsets.push_back(offset);
  }
  return offsets;
}

} // namespace

bool IsWordImage(std::span<const uint8_t> image) {
  if (image.size() != IMAGE_SIZE) return false;
  auto marker = image.subspan(MARKER_OFFSET, IMAGE_MARKER.size());
  return std::equal(marker.begin(), marker.end(), IMAGE_MARKER.begin());
}

std::string TitleText(std::span<const uint8_t> image) {
  std::string title = DecodeGameText(image, OWNER_NAME_OFFSET);
  title += messages::TITLE_JOINT;
  title += DecodeGameText(image, COMPANION_NAME_OFFSET);
  title += messages::TITLE_END;
  return title;
}

std::vector<std::string> WordList(std::span<const uint8_t> image) {
  std::vector<std::string> words;
  for (size_t offset : ListedRecords(image)) words.push_back(DecodeGameText(image, offset));
  return words;
}

bool ClearWord(std::span<uint8_t> image, size_t list_index) {
  std::vector<size_t> offsets = ListedRecords(image);
  if (list_index >= offsets.size()) return false;
  std::fill_n(image.begin() + static_cast<ptrdiff_t>(offsets[list_index]), WORD_RECORD_SIZE, 0);
  return true;
}

std::string ClipboardText(std::span<const uint8_t> image) {
  std::string text;
  for (const std::string& word : WordList(image)) {
    text += word;
    text += "\r\n";
  }
  text += '\r';
  return text;
}

std::string DeleteQuestion(std::string_view word) {
  std::string question(messages::DELETE_OPEN);
  question += word;
  question += messages::DELETE_CLOSE;
  question += messages::DELETE_QUESTION;
  return question;
}

} // namespace wordpeek
