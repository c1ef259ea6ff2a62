#pragma once

// The card image that holds the game's word list, and what wordpeek reads
// and changes in it. All offsets are image offsets; the card's directory is
// not consulted.
//
// Layout (131072-byte card image, block 0 first):
//   0x02004  16 bytes   image marker "Can be anywhere " (the title of a save
//                       that starts in card block 1)
//   0x1A00C  game text  companion name
//   0x1AC00  272 x 64   word table; a record whose first byte is 0 is empty,
//                       every other record is a listed word
//   0x1F000  game text  owner name

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/card_geometry.h"

namespace wordpeek {

constexpr size_t IMAGE_SIZE = base::CARD_SIZE;
constexpr size_t MARKER_OFFSET = 0x2004;
constexpr std::string_view IMAGE_MARKER = "Can be anywhere ";
constexpr size_t COMPANION_NAME_OFFSET = 0x1A00C;
constexpr size_t WORD_TABLE_OFFSET = 0x1AC00;
constexpr size_t WORD_RECORD_SIZE = 64;
constexpr size_t WORD_RECORD_COUNT = 272;
constexpr size_t OWNER_NAME_OFFSET = 0x1F000;
static_assert(WORD_TABLE_OFFSET + WORD_RECORD_COUNT * WORD_RECORD_SIZE == OWNER_NAME_OFFSET);

// True when `image` is 131072 bytes long and carries the image marker.
bool IsWordImage(std::span<const uint8_t> image);

// Owner name, "さんちの", companion name, "のWord  ", in Shift-JIS; an empty
// name adds nothing.
std::string TitleText(std::span<const uint8_t> image);

// The decoded words of the listed records, in table order (Shift-JIS).
std::vector<std::string> WordList(std::span<const uint8_t> image);

// Zeroes the 64 bytes of the listed record at position `list_index` of the
// word list; no other byte changes. False (and nothing changes) when there
// is no such word.
bool ClearWord(std::span<uint8_t> image, size_t list_index);

// Each word followed by CR LF, then one more CR (Shift-JIS, no terminator).
std::string ClipboardText(std::span<const uint8_t> image);

// The question asked before `word` (Shift-JIS) is deleted.
std::string DeleteQuestion(std::string_view word);

} // namespace wordpeek
