#include "cartsim/card/directory_record.h"

#include <algorithm>

#include "base/byte_io.h"

namespace cartsim {

std::array<uint8_t, DIRECTORY_RECORD_SIZE> MakeDirectoryRecord(const MemoryCard& card, const CardFile& file) {
  std::array<uint8_t, DIRECTORY_RECORD_SIZE> record{};
  std::copy_n(file.name.begin(), std::min<size_t>(file.name.size(), 23), record.begin());
  base::StoreU32LE(&record[24], file.size);
  base::StoreU32LE(&record[28], file.first_block);
  const auto header = card.Bytes().subspan((file.first_block + 1) * CARD_BLOCK_SIZE, 96);
  std::copy(header.begin(), header.end(), record.begin() + 32);
  return record;
}

} // namespace cartsim
