#pragma once

// Asking the user for a file name to open or save.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/interactions.h"

class QWidget;

namespace common {

// Dialog flags the programs pass.
inline constexpr uint32_t CHOOSE_READ_ONLY = 0x1;     // the read-only box starts checked
inline constexpr uint32_t CHOOSE_ASK_OVERWRITE = 0x2; // ask before overwriting (saves)
inline constexpr uint32_t CHOOSE_MUST_EXIST = 0x1000; // only existing files (opens)

// The filter every chooser offers after the caller's own.
inline constexpr std::string_view ALL_FILES_TEXT = "ALL FILES(*.*)";
inline constexpr std::string_view ALL_FILES_PATTERN = "*.*";

// A caller's filter: display text and pattern, e.g. {"VAG FILE(*.VAG)", "*.VAG"}.
struct FilterPair {
  std::string_view text;
  std::string_view pattern;
};

// Shows an open chooser, or a save chooser when `save` is true, titled
// `title`, offering `filter` (when given) and then "ALL FILES(*.*)". On entry
// `path` holds the proposed name (possibly empty); when the user confirms a
// name it receives the chosen full path and the result is true. Cancel
// leaves `path` as it was and returns false. `default_extension` ("BMP",
// without the dot) is added to a typed name without one; may be empty.
// `initial_directory` empty means the chooser's own default.
bool ChooseFileName(platform::Interactions& interactions, QWidget* owner, std::string_view title,
                    std::string_view initial_directory, const FilterPair* filter, std::string& path,
                    std::string_view default_extension, uint32_t flags, bool save);
// The same offering several filters of the caller's, in order (the first in
// force), before "ALL FILES(*.*)".
bool ChooseFileName(platform::Interactions& interactions, QWidget* owner, std::string_view title,
                    std::string_view initial_directory, std::span<const FilterPair> filters,
                    std::string& path, std::string_view default_extension, uint32_t flags, bool save);

} // namespace common
