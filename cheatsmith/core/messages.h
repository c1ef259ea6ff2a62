#pragma once

// The texts cheatsmith shows, byte for byte as the program shows them
// (UTF-8 here; the window layer displays them).

#include <string_view>

namespace cheatsmith {

inline constexpr std::string_view CAPTION_TEXT = "cheatsmith verion 0.01";
inline constexpr std::string_view FILE_NOT_FOUND_TEXT = "ファイルが見つからない";
inline constexpr std::string_view BAD_BMP_TEXT = "正しいBMPファイル(16x16dot,4bit color)ではない";
// Followed by the line number, left-aligned in a field of six blanks.
inline constexpr std::string_view SYNTAX_ERROR_TEXT = "文法エラー:";
inline constexpr std::string_view BLOCK_SIZE_TEXT = "指定ブロックサイズをオーバーした";
inline constexpr std::string_view NOT_DATA_FILE_TEXT = "データファイルではない";
inline constexpr std::string_view OUT_OF_MEMORY_TEXT = "メモリが足らない";

// Warnings about code lines, after "line N: ". The last %s is the code line
// as compiled, address and value joined by "-" as a decompiled list shows it.
inline constexpr const char* LINE_PREFIX_TEXT = "line %u: ";
inline constexpr const char* NO_ADDRESS_TEXT = "a code line without an address; read as %s";
inline constexpr const char* NO_VALUE_TEXT = "the address %08X has no value; read as %s";
inline constexpr const char* VALUE_ON_LATER_LINE_TEXT = "the value of %08X is read from line %u; read as %s";
inline constexpr const char* ADDRESS_TOO_LONG_TEXT =
    "the address has more digits than 32 bits hold; read as %s";
inline constexpr const char* VALUE_TOO_LONG_TEXT = "the value has more digits than 32 bits hold; read as %s";

} // namespace cheatsmith
