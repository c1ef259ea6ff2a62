/*
 * Prepares paths and port settings so that a card file can stand in a slot of the built-in
 * cartridge. WithCardFile makes the path absolute, has CheckCardFile judge it and returns a
 * changed copy of the settings, which SlotLabel can later turn into a title. WriteBlankCardFile
 * works apart from the settings.
 */
#include "cardvault/core/card_files.h"

#include <algorithm>
#include <filesystem>

#include "base/card_geometry.h"
#include "cardfile/card_container.h"
#include "cardvault/core/directory_frames.h"
#include "link/builtin_console.h"

namespace cardvault {

base::Status CheckCardFile(const std::string& path) {
  if (path.empty())
    return base::Error(base::ErrorCode::BadValue, "expected the name of a card file, found none");
  if (const auto problem = comms::CardFileProblem(path))
    return base::Error(base::ErrorCode::BadFormat, *problem);
  return {};
}

std::string AbsoluteCardPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // The path is tidied as text alone: /a/b/../c becomes /a/c without a look at the disk. If no
  // absolute path can be made, the name goes back as given.
  return error ? path : absolute.lexically_normal().string();
}

base::Result<comms::PortSettings> WithCardFile(comms::PortSettings settings, uint8_t slot,
                                               const std::string& path) {
  // Slots count from 0 here but from 1 in the message. The check also keeps the index into
  // card_paths in range.
  if (slot > 1) return base::Error(base::ErrorCode::BadValue, "expected slot 1 or 2");
  const std::string absolute = AbsoluteCardPath(path);
  if (const base::Status usable = CheckCardFile(absolute); !usable) return usable.Failure();
  if (absolute.size() > comms::MAX_CARD_PATH)
    return base::Error(base::ErrorCode::BadValue, absolute + ": expected a path of at most " +
                                                      std::to_string(comms::MAX_CARD_PATH) + " bytes");
  settings.transport = comms::Transport::BuiltIn;
  settings.card_paths[slot] = absolute;
  if (const auto why = comms::ValidatePortSettings(settings))
    return base::Error(base::ErrorCode::BadValue, *why);
  return settings;
}

base::Status WriteBlankCardFile(const std::string& path) {
  cardfile::CardFile file;
  file.container = cardfile::ContainerForName(path);
  file.card = FormattedCardImage();
  return cardfile::StoreCardFile(path, file);
}

std::string SlotLabel(const comms::PortSettings& settings, uint8_t slot, const std::string& port) {
  // The slot is tested before card_paths is indexed with it.
  if (settings.transport != comms::Transport::BuiltIn || slot > 1 || settings.card_paths[slot].empty())
    return port;
  return std::filesystem::path(settings.card_paths[slot]).filename().string();
}

} // namespace cardvault
