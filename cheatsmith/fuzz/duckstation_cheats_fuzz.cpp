// A DuckStation cheat file in: the reader on its own (options from the
// first byte), then the whole import.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cheatsmith/core/duckstation_cheats.h"
#include "cheatsmith/fuzz/cheat_database_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  cheatsmith::ImportOptions options;
  if (size > 0) options.named_numbers.emplace_back("A", data[0]);
  const cheatsmith::ImportResult result =
      cheatsmith::ReadDuckStationCheats(text, "/db/SLUS-00001.cht", options);
  if (result.games.size() != 1 || result.cheats_left_out > result.cheats_read) std::abort();
  cheatsmith::fuzz::CheckImport({data, size}, "/db/SLUS-00001.cht");
  return 0;
}
