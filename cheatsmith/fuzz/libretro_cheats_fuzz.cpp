// A libretro cheat file in: the reader on its own, then the whole import.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cheatsmith/core/libretro_cheats.h"
#include "cheatsmith/fuzz/cheat_database_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const cheatsmith::ImportResult result =
      cheatsmith::ReadLibretroCheats(text, "/db/Fuzz (USA) (GameShark).cht");
  if (result.games.size() != 1 || result.cheats_left_out > result.cheats_read) std::abort();
  cheatsmith::fuzz::CheckImport({data, size}, "/db/Fuzz (USA) (GameShark).cht");
  return 0;
}
