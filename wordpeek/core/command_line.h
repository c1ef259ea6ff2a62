#pragma once

// The image name from wordpeek's arguments.

#include <span>
#include <string>
#include <string_view>

namespace wordpeek {

// The first word of `arguments` (program name excluded). A "-" that begins
// a word is dropped, so "-name" gives "name" and a lone "-" is skipped for
// the next word. A word beginning with "/" is an absolute path and is kept
// whole. Empty when no word is left. Further words are ignored.
std::string ImageNameFromArguments(std::span<const std::string_view> arguments);

} // namespace wordpeek
