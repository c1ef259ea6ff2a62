#pragma once

// Checks of the files cardvault uploads, and the name header of the save
// files it writes (layouts in card_layout.h).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "cardvault/core/card_layout.h"
#include "cardvault/core/directory_record.h"

namespace cardvault {

// The 54-byte name header: `name` (cut to what fits before a NUL), its NUL,
// zeros.
std::array<uint8_t, NAME_HEADER_SIZE> MakeNameHeader(const std::string& name);

// A save file's name and data when it is one cardvault uploads: size
// 54 + n x 8192 with n from 1 to 15, the name's NUL within the first 54
// bytes, at most 23 characters, and "SC" at bytes 54 and 55. Otherwise a
// BadFormat error saying what was expected and found.
struct SaveFileView {
  std::string name;
  std::span<const uint8_t> data; // the whole blocks
  uint32_t BlockCount() const { return static_cast<uint32_t>(data.size() / BLOCK_SIZE); }
};
base::Result<SaveFileView> CheckSaveFile(std::span<const uint8_t> file);

// What uploading `file` to the card of the last listing comes to.
enum class UploadVerdict {
  Ok,             // upload it (replacing `replaces` first when set)
  NotMcData,      // "This File is not MC Data."
  NotEnoughSpace, // "Not enough space."
};
struct UploadPlan {
  UploadVerdict verdict = UploadVerdict::Ok;
  std::optional<SaveFileView> save;
  std::optional<uint8_t> replaces; // file number of a listed file with the same name
  std::string reason;              // why it is not MC data
};
// In the order a user meets them: the size test, then the space test (the
// blocks of a file about to be replaced still count as used), then the
// content tests, then the name.
UploadPlan PlanUpload(std::span<const uint8_t> file, const std::vector<DirectoryRecord>& listed,
                      uint32_t used_blocks);

// A card image for "Upload Card": exactly 131072 bytes, starting "MC".
base::Status CheckCardImage(std::span<const uint8_t> image);

} // namespace cardvault
