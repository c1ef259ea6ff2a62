#pragma once

// The code list compiler: cheat code list text in, code data out.
//
// Code data (little-endian; "aligned" means zero bytes are inserted until
// the offset from the start of the code data is a multiple of 4):
//   game records, then the terminator 0xFF.
//   game record: title bytes + NUL, group count (0x30 + groups),
//                master count (0x30 + master code lines), the master code
//                lines, then the code groups.
//   code group:  name bytes + NUL, line count (0x30 + lines), on/off flag
//                (0x31 on, 0x30 off), then its code lines.
//   code line:   aligned, address (u32), value (u32).
//
// The text ends at its first NUL or at the end of the span. Statements:
// comments ("#" or ";" to the end of the line), ".end", quoted texts (title,
// "master code" heading or code group name, optionally followed by ".off"),
// and code lines (address and value read by the number reader).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/card_geometry.h"

namespace cheatsmith {

// Byte values of the code data layout above.
inline constexpr uint8_t CODE_COUNT_BASE = 0x30;
inline constexpr uint8_t CODE_FLAG_ON = 0x31;
inline constexpr uint8_t CODE_FLAG_OFF = 0x30;
inline constexpr uint8_t CODE_TERMINATOR = 0xFF;

// Every compile keeps its code data within this area (the output area of
// one run, save header included).
inline constexpr size_t OUTPUT_AREA_SIZE = 1024 * 1024;
using base::CARD_BLOCK_SIZE;

struct CompileOptions {
  // Where the code data starts in the save data: 0x10C after a save header,
  // 0 for bare code data or the work area of a read-only run.
  size_t code_offset = 0;
  // With the limit check on, the save data (code_offset + code data,
  // terminator included) must fit in block_size x 8192 bytes.
  uint32_t block_size = 1;
  bool limit_check = true;
};

enum class CompileError {
  kNone,
  kSyntax,    // `line` holds the line number (1-based) of the statement
  kBlockSize, // the save data would pass block_size x 8192 bytes
  kTooLarge,  // the code data would not fit in the output area
};

// A code line compiled as the syntax reads it, though probably not as its
// writer meant it. The compile goes on; the program shows the warning.
enum class CodeLineWarning {
  kNoAddress,        // no digit where the address starts: read as 0
  kNoValue,          // no digit after the address: the value is read as 0
  kValueOnLaterLine, // the value is the first number on a later line
  kAddressTooLong,   // more digits than 32 bits hold: the last 32 bits are kept
  kValueTooLong,
};

struct CompileWarning {
  CodeLineWarning kind = CodeLineWarning::kNoValue;
  uint32_t line = 0;       // the line the code line begins on (1-based)
  uint32_t value_line = 0; // the line its value was read from
  uint32_t address = 0;    // the code line as compiled
  uint32_t value = 0;

  // "line N: " and what was read, in English (UTF-8).
  std::string Message() const;
};

struct CompileResult {
  CompileError error = CompileError::kNone;
  uint32_t line = 0;
  std::vector<uint8_t> code_data; // complete only when error is kNone
  // In the order of the text; those before a failure are kept too.
  std::vector<CompileWarning> warnings;

  bool Ok() const { return error == CompileError::kNone; }
  // The text the program shows for the failure (UTF-8); empty on success.
  std::string Message() const;
};

CompileResult CompileCodeList(std::span<const uint8_t> text, const CompileOptions& options);

// "文法エラー:" and the line number left-aligned in a six-character field of
// blanks (longer numbers are written whole).
std::string SyntaxErrorMessage(uint32_t line);

} // namespace cheatsmith
