// Card images from other tools: whatever block 0 holds, listing, reading,
// writing and deleting files must stay within the card and keep the
// directory consistent.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cartsim/card/memory_card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cartsim;
  // The input is block 0 (header, directory, broken-frame list); file data
  // is a fixed pattern.
  std::vector<uint8_t> image(CARD_SIZE);
  for (size_t i = 0; i < image.size(); ++i)
    image[i] = i < size && i < CARD_BLOCK_SIZE ? data[i] : uint8_t(i * 7);
  auto card = MemoryCard::FromImage(image);
  if (!card) abort();

  const auto files = card->Files();
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].blocks.empty() || files[i].blocks.size() > CARD_DATA_BLOCKS) abort();
    if (const auto bytes = card->ReadFile(i);
        bytes && bytes->size() != files[i].blocks.size() * CARD_BLOCK_SIZE)
      abort();
  }
  const uint8_t name[] = {'F', 'U', 'Z', 'Z'};
  const size_t free_before = card->FreeBlocks();
  const std::vector<uint8_t> save(2 * CARD_BLOCK_SIZE, 0x5A);
  if (card->WriteFile(name, save) == CardError::None) {
    if (card->FreeBlocks() != free_before - 2) abort();
    const auto after = card->Files();
    bool found = false;
    for (size_t i = 0; i < after.size(); ++i) {
      if (after[i].name != "FUZZ") continue;
      found = true;
      if (card->ReadFile(i) != save) abort();
    }
    if (!found) abort();
  }
  const size_t count = card->Files().size();
  if (count > 0 && card->DeleteFile(0) != CardError::None) abort();
  if (count > 0 && card->Files().size() != count - 1) abort();
  return 0;
}
