#pragma once

// Title conversion: the comment a user types becomes the save's Shift-JIS
// title. Bytes below 0x20 are dropped; 0x20-0x7F and the half-width
// katakana 0xA0-0xDF become their full-width forms (two bytes each, from
// the title conversion table); the lead byte of a double-byte character
// (0x81-0x9F, 0xE0-0xFC: base/shift_jis_lead.h) is copied with the byte
// after it; 0x80 and 0xFD-0xFF, which start no character, become the
// full-width blank.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace cheatsmith {

inline constexpr size_t TITLE_FIELD_SIZE = 64;

// The two Shift-JIS bytes for a byte 0x20-0x7F or 0xA0-0xDF.
std::array<uint8_t, 2> FullWidthForm(uint8_t byte);

// The title used when the comment is empty or begins with "!": 16
// full-width characters, 32 bytes, no NUL.
std::span<const uint8_t> DefaultTitle();

// Converts `comment` (ends at its first NUL or at the end of the span; an
// empty comment or one beginning with "!" converts the default title).
// Returns the converted bytes without a NUL, however long they are.
std::vector<uint8_t> ConvertTitle(std::span<const uint8_t> comment);

// The 64-byte title field for a converted title: a title longer than the
// field is cut after the last whole character that fits; a NUL follows
// when the title is shorter than 64 bytes; the rest is zero.
std::array<uint8_t, TITLE_FIELD_SIZE> TitleField(std::span<const uint8_t> converted);

} // namespace cheatsmith
