/*
 * Turns a caller's title, name, filters and flag bits into a platform::FileRequest, shows it
 * through the given Interactions and hands back the confirmed name. The single-filter overload
 * forwards to the span overload, so the request is built in one place.
 */
#include "common/choose_file_name.h"

namespace common {

bool ChooseFileName(platform::Interactions& interactions, QWidget* owner, std::string_view title,
                    std::string_view initial_directory, const FilterPair* filter, std::string& path,
                    std::string_view default_extension, uint32_t flags, bool save) {
  // A null filter becomes an empty span, which leaves ALL FILES as the lone choice.
  return ChooseFileName(interactions, owner, title, initial_directory,
                        filter != nullptr ? std::span<const FilterPair>(filter, 1)
                                          : std::span<const FilterPair>(),
                        path, default_extension, flags, save);
}

bool ChooseFileName(platform::Interactions& interactions, QWidget* owner, std::string_view title,
                    std::string_view initial_directory, std::span<const FilterPair> filters,
                    std::string& path, std::string_view default_extension, uint32_t flags, bool save) {
  platform::FileRequest request;
  request.save = save;
  request.title = std::string(title);
  for (const FilterPair& filter : filters)
    request.filters.push_back({std::string(filter.text), std::string(filter.pattern)});
  request.filters.push_back({std::string(ALL_FILES_TEXT), std::string(ALL_FILES_PATTERN)});
  // A proposed bare name starts in the initial directory when one is given.
  request.proposed_name = path;
  // A path that holds a '/' is proposed as it stands. With directory "/tmp", "a.bmp" becomes
  // "/tmp/a.bmp" and an empty path becomes "/tmp/".
  if (!initial_directory.empty() && path.find('/') == std::string::npos) {
    request.proposed_name = std::string(initial_directory) + "/" + path;
  }
  request.default_extension = std::string(default_extension);
  request.overwrite_prompt = (flags & CHOOSE_ASK_OVERWRITE) != 0;
  request.must_exist = (flags & CHOOSE_MUST_EXIST) != 0;
  request.read_only = (flags & CHOOSE_READ_ONLY) != 0;
  std::optional<std::string> chosen = interactions.ChooseFile(owner, request);
  // An empty answer counts as a cancel; path is written only past this point.
  if (!chosen || chosen->empty()) return false;
  path = std::move(*chosen);
  return true;
}

} // namespace common
