#pragma once

// What both database fuzz targets check after a reader has run: the whole
// import of the same bytes ends in a code list that compiles (or in a
// refusal), with no code over its count byte's reach.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cheatsmith/core/cheat_import.h"
#include "cheatsmith/core/code_list_compiler.h"

namespace cheatsmith::fuzz {

// ASCII stays, anything else has no form here.
inline std::string AsciiOnly(std::string_view utf8, bool* lossless) {
  std::string out;
  for (char c : utf8) {
    if (static_cast<uint8_t>(c) < 0x80) {
      out += c;
    } else {
      out += '?';
      *lossless = false;
    }
  }
  return out;
}

inline void CheckImport(std::span<const uint8_t> bytes, std::string path) {
  const std::vector<DatabaseFile> files = {{std::move(path), {bytes.begin(), bytes.end()}}};
  ImportOptions options;
  options.number = bytes.empty() ? 0 : bytes[0];
  const base::Result<ImportedList> list = ImportCodeList(files, options, AsciiOnly);
  (void)ReadDatabaseHeader(bytes, files[0].path);
  if (!list) return;
  if (list->result.cheats_left_out > list->result.cheats_read) std::abort();
  for (const ImportedGame& game : list->result.games) {
    for (const ImportedCheat& cheat : game.cheats) {
      if (cheat.lines.size() > MAX_LINES_PER_CODE) std::abort();
    }
  }
  CompileOptions compile;
  compile.limit_check = false;
  const CompileResult compiled =
      CompileCodeList({reinterpret_cast<const uint8_t*>(list->text.data()), list->text.size()}, compile);
  if (!compiled.Ok() && compiled.error != CompileError::kTooLarge) std::abort();
}

} // namespace cheatsmith::fuzz
