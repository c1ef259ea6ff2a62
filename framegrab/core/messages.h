#pragma once

// framegrab's own texts, byte for byte as the program shows them.

#include <string_view>

namespace framegrab::messages {

inline constexpr std::string_view CAPTION = "framegrab version 0.02";
inline constexpr std::string_view INVALID_VALUE = "invalid value";
inline constexpr std::string_view SAVE_TITLE = "Save to BMPFILE";
inline constexpr std::string_view SAVE_FILTER_TEXT = "BMPFILE(*.bmp)";
inline constexpr std::string_view SAVE_FILTER_PATTERN = "*.bmp";
inline constexpr std::string_view SAVE_EXTENSION = "BMP";

} // namespace framegrab::messages
