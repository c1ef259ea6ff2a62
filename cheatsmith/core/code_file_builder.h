#pragma once

// From code list text to the bytes of the output file, in the three compile
// modes:
//   header (default)  name header, then the save data in whole blocks:
//                     `block_size` blocks, or as many as needed with
//                     `autosize`;
//   nonheader         the bare code data, exactly as long as it is;
//   readonly          as header, with packed code data and the read-only
//                     byte 1; always sized automatically, and the save data
//                     (header and stream) and the unpacked code data must
//                     each stay within 262,144 bytes.
// With `nonheader` the `readonly` option has no effect: bare code data has no
// header to say that it is packed, so it is never packed.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/core/icon.h"

namespace cheatsmith {

struct BuildOptions {
  std::string_view input_path;      // for the name header
  std::span<const uint8_t> comment; // the title's source (empty: default title)
  Icon icon = DefaultIcon();
  uint32_t block_size = 1;
  bool nonheader = false;
  bool readonly = false;
  bool autosize = false;
};

struct BuildResult {
  CompileError error = CompileError::kNone;
  uint32_t line = 0;                    // for kSyntax
  std::vector<uint8_t> file;            // the whole output file on success
  size_t code_data_size = 0;            // as stored at 0x108 (or the bare length)
  std::vector<CompileWarning> warnings; // the compile's, on success and failure alike

  bool Ok() const { return error == CompileError::kNone; }
  std::string Message() const;
};

BuildResult BuildCodeFile(std::span<const uint8_t> text, const BuildOptions& options);

} // namespace cheatsmith
