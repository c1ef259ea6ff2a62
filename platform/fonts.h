#pragma once

// Fonts that show Japanese text.

#include <QFont>

namespace platform {

// A font with Japanese glyphs; `fixed_pitch` for a fixed-pitch one (lists
// of codes and addresses). `point_size` 0 keeps the default size.
QFont JapaneseFont(bool fixed_pitch, int point_size = 0);

} // namespace platform
