#pragma once

// The code list decompiler: a data file in, code list text out.
//
// The input is a save file (54-byte name header "CHE-...", save data with
// "MXSD" at save data offset 0x100), whose code data starts at file offset
// 0x142 and is packed when the read-only byte (file offset 0x13B) is not 0,
// or else bare code data. The text is in the syntax the compiler reads:
// lines end with CR LF, titles and names are copied byte for byte,
// hexadecimal digits are upper case with leading zeros.

#include <cstdint>
#include <span>
#include <vector>

namespace cheatsmith {

enum class DecompileError {
  kNone,
  kNoTitle,   // 256 bytes or more of code data and no NUL among the first 256
  kTruncated, // a record runs past the end of the data, or no 0xFF terminator
  kBadFlag,   // a group's on/off flag is neither 0x30 nor 0x31
  kBadPacking // the packed code data is damaged
};

struct DecompileResult {
  DecompileError error = DecompileError::kNone;
  std::vector<uint8_t> text; // complete only when error is kNone

  bool Ok() const { return error == DecompileError::kNone; }
};

// Every failure is shown as NOT_DATA_FILE_TEXT.
DecompileResult DecompileDataFile(std::span<const uint8_t> file);

// Decompiles bare code data (no header, not packed).
DecompileResult DecompileCodeData(std::span<const uint8_t> code_data);

} // namespace cheatsmith
