// Files a user hands cardvault, and card bytes it converts: the upload
// checks (every save container), the card file check (every card
// container), directory records and the icon BMP.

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
  // The name decides a headerless save's name and breaks ties.
  for (const char* path : {"", "save.mcs", "save.psv", "BESLES-04095XSMOTO"}) {
    const auto plan = cardvault::PlanUpload(bytes, listed, size > 0 ? data[0] % 16 : 0, path);
    if (plan.save) {
      const size_t blocks = plan.save->blocks.size();
      if (blocks == 0 || blocks % base::CARD_BLOCK_SIZE != 0 ||
          blocks > base::CARD_DATA_BLOCKS * base::CARD_BLOCK_SIZE)
        __builtin_trap();
      if (plan.save->name.size() > cardvault::RECORD_NAME_LENGTH) __builtin_trap();
    }
  }
  (void)cardvault::CheckCardImage(bytes);
  for (const char* path : {"card.mcr", "card.gme", "card.vmp"}) {
    const auto card = cardvault::CardOfFile(bytes, path);
    if (card && card->size() != base::CARD_SIZE) __builtin_trap();
  }
  for (uint32_t frames = 0; frames <= 4; ++frames) {
    const auto bmp = cardvault::MakeIconBmp(bytes, frames);
    if (!bmp.empty() && bmp.size() != cardvault::ICON_BMP_HEADER_SIZE + 128 * frames) __builtin_trap();
  }
  return 0;
}
