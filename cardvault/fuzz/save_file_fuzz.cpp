// Files a user hands cardvault, and card bytes it converts: the upload
// checks, the card image check, directory records and the icon BMP.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "cardvault/core/directory_record.h"
#include "cardvault/core/icon.h"
#include "cardvault/core/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::vector<cardvault::DirectoryRecord> listed;
  for (size_t at = 0; at + cardvault::DIRECTORY_RECORD_SIZE <= size && listed.size() < 15;
       at += cardvault::DIRECTORY_RECORD_SIZE) {
    listed.push_back(cardvault::DirectoryRecord::From(bytes.subspan(at, cardvault::DIRECTORY_RECORD_SIZE)));
    (void)listed.back().Name();
    (void)listed.back().Title();
  }
  const auto plan = cardvault::PlanUpload(bytes, listed, size > 0 ? data[0] % 16 : 0);
  if (plan.save && plan.save->data.size() % cardvault::BLOCK_SIZE != 0) __builtin_trap();
  (void)cardvault::CheckCardImage(bytes);
  for (uint32_t frames = 0; frames <= 4; ++frames) {
    const auto bmp = cardvault::MakeIconBmp(bytes, frames);
    if (!bmp.empty() && bmp.size() != cardvault::ICON_BMP_HEADER_SIZE + 128 * frames) __builtin_trap();
  }
  return 0;
}
