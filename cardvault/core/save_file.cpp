#include "cardvault/core/save_file.h"

#include <algorithm>

#include "cardfile/card_container.h"
#include "cardvault/core/listed_save.h"

namespace cardvault {
namespace {

base::Error NotSaveFile(const std::string& detail) {
  return base::Error(base::ErrorCode::BadFormat, "save file: " + detail);
}

// The size test alone: 54 + n x 8192 bytes, n from 0 to 15 (no data is
// refused by the content test).
bool SizeFits(size_t size) {
  return size >= cardfile::NAME_HEADER_SIZE &&
         size - cardfile::NAME_HEADER_SIZE <= base::CARD_DATA_BLOCKS * base::CARD_BLOCK_SIZE &&
         (size - cardfile::NAME_HEADER_SIZE) % base::CARD_BLOCK_SIZE == 0;
}

} // namespace

base::Result<SaveFileView> CheckSaveFile(std::span<const uint8_t> file) {
  if (!SizeFits(file.size()))
    return NotSaveFile("expected 54 + n x 8192 bytes with n from 1 to 15, found " +
                       std::to_string(file.size()) + " bytes");
  if (file.size() == cardfile::NAME_HEADER_SIZE)
    return NotSaveFile("expected at least one block, found none");
  const auto header = file.first(cardfile::NAME_HEADER_SIZE);
  const auto nul = std::find(header.begin(), header.end(), uint8_t{0});
  if (nul == header.end())
    return NotSaveFile("expected a NUL-terminated name in the first 54 bytes, found none");
  const size_t length = static_cast<size_t>(nul - header.begin());
  if (length > RECORD_NAME_LENGTH)
    return NotSaveFile("expected a name of at most 23 characters, found " + std::to_string(length));
  if (file[cardfile::NAME_HEADER_SIZE] != 'S' || file[cardfile::NAME_HEADER_SIZE + 1] != 'C')
    return NotSaveFile("expected \"SC\" at the start of the data, found something else");
  return SaveFileView{std::string(header.begin(), nul), file.subspan(cardfile::NAME_HEADER_SIZE)};
}

namespace {

UploadPlan NotMcData(std::string reason) {
  UploadPlan plan;
  plan.verdict = UploadVerdict::NotMcData;
  plan.reason = std::move(reason);
  return plan;
}

// A save decoded from another container: its blocks and name meet the
// tests of the 54-byte save file, in the same order.
UploadPlan PlanDecoded(cardfile::ReadSave read, const std::vector<DirectoryRecord>& listed,
                       uint32_t used_blocks) {
  const std::string what = std::string(cardfile::SaveFormatName(read.format)) + ": ";
  const auto& blocks = read.save.blocks;
  if (blocks.empty() || blocks.size() % base::CARD_BLOCK_SIZE != 0 ||
      blocks.size() > base::CARD_DATA_BLOCKS * base::CARD_BLOCK_SIZE)
    return NotMcData(what + "expected 1 to 15 whole blocks of 8192 bytes, found " +
                     std::to_string(blocks.size()) + " bytes");
  if (used_blocks + blocks.size() / base::CARD_BLOCK_SIZE > base::CARD_DATA_BLOCKS) {
    UploadPlan plan;
    plan.verdict = UploadVerdict::NotEnoughSpace;
    plan.format = read.format;
    return plan;
  }
  if (blocks[0] != 'S' || blocks[1] != 'C')
    return NotMcData(what + "expected \"SC\" at the start of the data, found something else");
  // A name the card cannot hold, or none at all (a headerless file named
  // only by its extension), cannot be written as a card file.
  const std::string& name = read.save.name;
  if (name.empty() || name.size() > RECORD_NAME_LENGTH || name.find('\0') != std::string::npos)
    return NotMcData(what + "expected a name of 1 to 23 characters, found " + std::to_string(name.size()));
  UploadPlan plan;
  plan.format = read.format;
  plan.replaces = NumberOf(name, listed);
  plan.save = std::move(read.save);
  return plan;
}

} // namespace

UploadPlan PlanUpload(std::span<const uint8_t> file, const std::vector<DirectoryRecord>& listed,
                      uint32_t used_blocks, std::string_view path) {
  // Only the 54-byte save file has 54 bytes beyond whole blocks; every
  // other container's header is longer, or absent.
  if (file.size() % base::CARD_BLOCK_SIZE != cardfile::NAME_HEADER_SIZE) {
    auto read = cardfile::ReadSaveFile(file, path);
    if (!read) return NotMcData(read.Failure().Message());
    if (read->format != cardfile::SaveFormat::NameHeader)
      return PlanDecoded(std::move(*read), listed, used_blocks);
  }
  if (!SizeFits(file.size())) return NotMcData(CheckSaveFile(file).Failure().Message());
  const size_t blocks = (file.size() - cardfile::NAME_HEADER_SIZE) / base::CARD_BLOCK_SIZE;
  if (used_blocks + blocks > base::CARD_DATA_BLOCKS) {
    UploadPlan plan;
    plan.verdict = UploadVerdict::NotEnoughSpace;
    return plan;
  }
  auto save = CheckSaveFile(file);
  if (!save) return NotMcData(save.Failure().Message());
  UploadPlan plan;
  plan.replaces = NumberOf(save->name, listed);
  plan.save = cardfile::SaveFile{save->name, std::vector<uint8_t>(save->data.begin(), save->data.end())};
  return plan;
}

base::Status CheckCardImage(std::span<const uint8_t> image) {
  if (image.size() != base::CARD_SIZE)
    return base::Error(base::ErrorCode::BadFormat,
                       "card image: expected 131072 bytes, found " + std::to_string(image.size()));
  if (image[0] != 'M' || image[1] != 'C')
    return base::Error(base::ErrorCode::BadFormat,
                       "card image: expected \"MC\" at the start, found something else");
  return {};
}

base::Result<std::vector<uint8_t>> CardOfFile(std::span<const uint8_t> file, std::string_view path) {
  auto read = cardfile::ReadCardFile(file, path);
  if (!read) return base::Error(base::ErrorCode::BadFormat, read.Failure().Message());
  if (auto checked = CheckCardImage(read->card); !checked) return checked.Failure();
  return std::move(read->card);
}

} // namespace cardvault
