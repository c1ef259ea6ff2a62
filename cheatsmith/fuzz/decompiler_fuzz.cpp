// Any bytes as a data file: bare code data, or a save file when the fuzzer
// finds the markers (seeded below when the input is short).

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "cheatsmith/core/code_list_decompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cheatsmith::DecompileDataFile(std::span<const uint8_t>(data, size));
  // The same bytes behind a save file header, packed or not.
  std::vector<uint8_t> file(0x142 + size, 0);
  std::memcpy(file.data(), "CHE-x", 5);
  std::memcpy(file.data() + 0x136, "MXSD", 4);
  if (size != 0) std::memcpy(file.data() + 0x142, data, size);
  for (uint8_t read_only : {0, 1}) {
    file[0x13B] = read_only;
    cheatsmith::DecompileDataFile(file);
  }
  return 0;
}
