#pragma once

// Checks of the files cardvault uploads (their layouts are cardfile's).
// Saves and cards in the other containers are decoded first and pass the
// same checks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/card_geometry.h"
#include "base/error.h"
#include "cardfile/save_container.h"
#include "cardvault/core/directory_record.h"

namespace cardvault {

// A save file's name and data when it is one cardvault uploads: size
// 54 + n x 8192 with n from 1 to 15, the name's NUL within the first 54
// bytes, at most 23 characters, and "SC" at bytes 54 and 55. Otherwise a
// BadFormat error saying what was expected and found.
struct SaveFileView {
  std::string name;
  std::span<const uint8_t> data; // the whole blocks
  uint32_t BlockCount() const { return static_cast<uint32_t>(data.size() / base::CARD_BLOCK_SIZE); }
};
base::Result<SaveFileView> CheckSaveFile(std::span<const uint8_t> file);

// A decoded save seen as what an upload sends; `save` must outlive the view.
inline SaveFileView ViewOf(const cardfile::SaveFile& save) { return SaveFileView{save.name, save.blocks}; }

// The most a save file of any container holds: 15 blocks behind the
// largest header (.psv, 0x84 bytes), with room to spare. Reading one more
// byte than this tells that a file is too long to be a save.
inline constexpr size_t MAX_SAVE_CONTAINER_SIZE = 0x100 + base::CARD_DATA_BLOCKS * base::CARD_BLOCK_SIZE;
// The same for card files (.gme: 3904-byte header, the largest).
inline constexpr size_t MAX_CARD_CONTAINER_SIZE = 2 * base::CARD_SIZE;

// What uploading `file` to the card of the last listing comes to.
enum class UploadVerdict {
  Ok,             // upload it (replacing `replaces` first when set)
  NotMcData,      // "This File is not MC Data."
  NotEnoughSpace, // "Not enough space."
};
struct UploadPlan {
  UploadVerdict verdict = UploadVerdict::Ok;
  cardfile::SaveFormat format = cardfile::SaveFormat::NameHeader; // the file's format, when read
  std::optional<cardfile::SaveFile> save;                         // its name and blocks, when Ok
  std::optional<uint8_t> replaces; // file number of a listed file with the same name
  std::string reason;              // why it is not MC data
};
// A file of 54 + n x 8192 bytes is the 54-byte save file and meets the
// checks in the order a user meets them: the size test, then the space test
// (the blocks of a file about to be replaced still count as used), then the
// content tests, then the name. Any other file is decoded by content (then
// by `path`'s extension; a headerless save is named after `path`) and its
// name and blocks meet the same tests in the same order; a file no format
// accepts is not MC data.
UploadPlan PlanUpload(std::span<const uint8_t> file, const std::vector<DirectoryRecord>& listed,
                      uint32_t used_blocks, std::string_view path = {});

// A card image for "Upload Card": exactly 131072 bytes, starting "MC".
base::Status CheckCardImage(std::span<const uint8_t> image);

// The card inside a card file of any container (chosen by content, then by
// `path`'s extension), when it passes CheckCardImage; otherwise a
// BadFormat error saying what was expected and found.
base::Result<std::vector<uint8_t>> CardOfFile(std::span<const uint8_t> file, std::string_view path);

} // namespace cardvault
