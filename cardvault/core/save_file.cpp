#include "cardvault/core/save_file.h"

#include <algorithm>

namespace cardvault {
namespace {

base::Error NotSaveFile(const std::string& detail) {
  return base::Error(base::ErrorCode::BadFormat, "save file: " + detail);
}

// The size test alone: 54 + n x 8192 bytes, n from 0 to 15 (no data is
// refused by the content test).
bool SizeFits(size_t size) {
  return size >= NAME_HEADER_SIZE && size - NAME_HEADER_SIZE <= DATA_BLOCKS * BLOCK_SIZE &&
         (size - NAME_HEADER_SIZE) % BLOCK_SIZE == 0;
}

} // namespace

std::array<uint8_t, NAME_HEADER_SIZE> MakeNameHeader(const std::string& name) {
  std::array<uint8_t, NAME_HEADER_SIZE> header{};
  const size_t length = std::min(name.size(), NAME_HEADER_SIZE - 1);
  std::copy_n(name.begin(), length, header.begin());
  return header;
}

base::Result<SaveFileView> CheckSaveFile(std::span<const uint8_t> file) {
  if (!SizeFits(file.size()))
    return NotSaveFile("expected 54 + n x 8192 bytes with n from 1 to 15, found " +
                       std::to_string(file.size()) + " bytes");
  if (file.size() == NAME_HEADER_SIZE) return NotSaveFile("expected at least one block, found none");
  const auto header = file.first(NAME_HEADER_SIZE);
  const auto nul = std::find(header.begin(), header.end(), uint8_t{0});
  if (nul == header.end())
    return NotSaveFile("expected a NUL-terminated name in the first 54 bytes, found none");
  const size_t length = static_cast<size_t>(nul - header.begin());
  if (length > MAX_NAME_LENGTH)
    return NotSaveFile("expected a name of at most 23 characters, found " + std::to_string(length));
  if (file[NAME_HEADER_SIZE] != 'S' || file[NAME_HEADER_SIZE + 1] != 'C')
    return NotSaveFile("expected \"SC\" at the start of the data, found something else");
  return SaveFileView{std::string(header.begin(), nul), file.subspan(NAME_HEADER_SIZE)};
}

UploadPlan PlanUpload(std::span<const uint8_t> file, const std::vector<DirectoryRecord>& listed,
                      uint32_t used_blocks) {
  UploadPlan plan;
  if (!SizeFits(file.size())) {
    plan.verdict = UploadVerdict::NotMcData;
    plan.reason = CheckSaveFile(file).Failure().Message();
    return plan;
  }
  const size_t blocks = (file.size() - NAME_HEADER_SIZE) / BLOCK_SIZE;
  if (used_blocks + blocks > DATA_BLOCKS) {
    plan.verdict = UploadVerdict::NotEnoughSpace;
    return plan;
  }
  auto save = CheckSaveFile(file);
  if (!save) {
    plan.verdict = UploadVerdict::NotMcData;
    plan.reason = save.Failure().Message();
    return plan;
  }
  for (size_t j = 0; j < listed.size() && j < MAX_FILES; ++j) {
    if (listed[j].Name() == save->name) {
      plan.replaces = static_cast<uint8_t>(j);
      break;
    }
  }
  plan.save = *save;
  return plan;
}

base::Status CheckCardImage(std::span<const uint8_t> image) {
  if (image.size() != CARD_SIZE)
    return base::Error(base::ErrorCode::BadFormat,
                       "card image: expected 131072 bytes, found " + std::to_string(image.size()));
  if (image[0] != 'M' || image[1] != 'C')
    return base::Error(base::ErrorCode::BadFormat,
                       "card image: expected \"MC\" at the start, found something else");
  return {};
}

} // namespace cardvault
