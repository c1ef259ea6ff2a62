// Code list text in; the first byte picks the options. Whatever compiles
// must decompile (when its first title is short enough) and survive packing.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/core/code_list_decompiler.h"
#include "cheatsmith/core/code_packing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const std::span<const uint8_t> text(data + 1, size - 1);
  cheatsmith::CompileOptions compile;
  // A first byte of 0x53 turns the limit check on, sets the offset to 0x10C and asks for 5 blocks.
  compile.limit_check = (options & 1) != 0;
  compile.code_offset = (options & 2) ? 0x10C : 0;
  compile.block_size = options >> 4;
  const cheatsmith::CompileResult result = cheatsmith::CompileCodeList(text, compile);
  // Refused text is a valid outcome; the checks below hold only for a successful compile.
  if (!result.Ok()) return 0;
  const auto& code = result.code_data;
  if (code.empty() || code.back() != 0xFF) std::abort();
  // With the limit check on, success means that offset and code together fit the chosen blocks.
  if (compile.limit_check &&
      compile.code_offset + code.size() > compile.block_size * cheatsmith::CARD_BLOCK_SIZE) {
    std::abort();
  }
  const bool short_title = std::find(code.begin(), code.begin() + std::min<size_t>(code.size(), 256), 0) !=
                           code.begin() + std::min<size_t>(code.size(), 256);
  if ((short_title || code.size() < 256) && !cheatsmith::DecompileCodeData(code).Ok()) std::abort();
  const auto unpacked =
      cheatsmith::UnpackCodeData(cheatsmith::PackCodeData(code), cheatsmith::WORK_AREA_SIZE);
  // Packing must be lossless, byte for byte.
  if (!unpacked.Ok() || unpacked.data != code) std::abort();
  return 0;
}
