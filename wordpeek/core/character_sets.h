#pragma once

// The game's one-byte character code.
//
// A game text is one byte per character. Bytes 0x21 to 0xFF each stand for
// one full-width character of the current set; 0x0F switches to the second
// set, every other byte from 0x01 to 0x20 back to the first set. Each set
// has 223 entries, kept here as their two-byte Shift-JIS (code page 932)
// codes, high byte first.

#include <cstdint>

namespace wordpeek {

enum class CharacterSet { First, Second };

constexpr uint8_t FIRST_CHARACTER_BYTE = 0x21;
constexpr uint8_t SECOND_SET_BYTE = 0x0F;
constexpr int SET_SIZE = 0x100 - FIRST_CHARACTER_BYTE;

// The Shift-JIS code of `byte` (0x21 to 0xFF) in `set`; 0 for bytes below 0x21.
uint16_t CharacterCode(CharacterSet set, uint8_t byte);

} // namespace wordpeek
