/*
 * Builds the two headers that go in front of code data, closes the finished save data, and finds
 * the code data again in an existing file. The code data has to be appended between
 * BuildSaveHeader and FinishSaveData, because the latter takes the size from the vector's length.
 * FindCodeData looks for the same two magics that the builders write.
 */
#include "cheatsmith/core/save_file.h"

#include <algorithm>
#include <cstring>

#include "base/byte_io.h"
#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/core/title_conversion.h"

namespace cheatsmith {
namespace {

constexpr uint8_t ICON_DISPLAY_FLAG = 0x11;
constexpr uint8_t BLOCK_NUMBER = 0x01;

// The length test runs first, so std::equal never reads past the end of `bytes`.
bool HasAt(std::span<const uint8_t> bytes, size_t at, std::string_view text) {
  return bytes.size() >= at + text.size() && std::equal(text.begin(), text.end(), bytes.begin() + at);
}

} // namespace

bool IsDefaultSetting(std::string_view setting) { return setting.empty() || setting.front() == '!'; }

std::string_view BaseName(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  // Without a '.', find gives npos and the whole name stays; a name that begins with '.' becomes
  // empty.
  return name.substr(0, name.find('.'));
}

std::array<uint8_t, NAME_HEADER_SIZE> BuildNameHeader(std::string_view input_path) {
  std::array<uint8_t, NAME_HEADER_SIZE> header{};
  std::memcpy(header.data(), "CHE-", 4);
  // 4 + 49 = 53 bytes at most, so the last of the 54 stays zero and ends the name.
  const std::string_view name = BaseName(input_path).substr(0, MAX_BASE_NAME);
  std::copy(name.begin(), name.end(), header.begin() + 4);
  return header;
}

std::vector<uint8_t> BuildSaveHeader(std::span<const uint8_t> comment, const Icon& icon, bool read_only) {
  std::vector<uint8_t> header(CODE_DATA_OFFSET, 0);
  header[0] = 'S';
  header[1] = 'C';
  header[2] = ICON_DISPLAY_FLAG;
  header[3] = BLOCK_NUMBER;
  const auto title = TitleField(ConvertTitle(comment));
  std::copy(title.begin(), title.end(), header.begin() + TITLE_OFFSET);
  for (size_t k = 0; k < icon.palette.size(); ++k)
    base::StoreU16LE(&header[PALETTE_OFFSET + 2 * k], icon.palette[k]);
  std::copy(icon.bitmap.begin(), icon.bitmap.end(), header.begin() + BITMAP_OFFSET);
  std::memcpy(&header[CODE_BLOCK_MAGIC_OFFSET], "MXSD", 4);
  header[READ_ONLY_OFFSET] = read_only ? 1 : 0;
  return header;
}

std::optional<size_t> FinishSaveData(std::vector<uint8_t>& save_data, bool autosize, uint32_t block_size) {
  // A shorter vector would put the size field out of bounds and make the subtraction below wrap.
  if (save_data.size() < CODE_DATA_OFFSET) return std::nullopt;
  const size_t used = save_data.size();
  // Rounds up to whole blocks: 8193 bytes give 16384 / 8192 = 2 blocks, while 8192 stay at one.
  size_t length = autosize ? (used + CARD_BLOCK_SIZE - 1) / CARD_BLOCK_SIZE * CARD_BLOCK_SIZE
                           : static_cast<size_t>(block_size) * CARD_BLOCK_SIZE;
  // Save data longer than the output area (block sizes above 128) is refused.
  if (length < used || length > OUTPUT_AREA_SIZE) return std::nullopt;
  // Uses the length from before the padding, so the zeros are not counted.
  base::StoreU32LE(&save_data[CODE_SIZE_OFFSET], static_cast<uint32_t>(used - CODE_DATA_OFFSET));
  save_data.resize(length, 0);
  return length;
}

CodeDataLocation FindCodeData(std::span<const uint8_t> file) {
  constexpr size_t SAVE_DATA_AT = NAME_HEADER_SIZE;
  constexpr size_t CODE_AT = SAVE_DATA_AT + CODE_DATA_OFFSET;
  if (file.size() >= CODE_AT && HasAt(file, 0, "CHE-") &&
      HasAt(file, SAVE_DATA_AT + CODE_BLOCK_MAGIC_OFFSET, "MXSD")) {
    // The span points into `file`, whose bytes must outlive it, and includes the zero padding.
    return {file.subspan(CODE_AT), file[SAVE_DATA_AT + READ_ONLY_OFFSET] != 0};
  }
  return {file, false};
}

} // namespace cheatsmith
