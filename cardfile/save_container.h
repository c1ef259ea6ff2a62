#pragma once

// Files that hold one save (a card file's blocks) outside a card:
//
//   NameHeader  a 54-byte header (the card file name, NUL-terminated,
//               zero-filled; bytes 0x15-0x35 may hold an ASCII title), then
//               the blocks. The suite's own save file.
//   Mcs         the save's 128-byte directory frame, then the blocks (.mcs).
//               Only the name and size are taken from the frame.
//   Psv         a 0x84-byte header with a signature, then the blocks (.psv).
//   Headerless  the blocks alone; the name comes from the file name.
//
// A save's blocks are whole 8192-byte blocks, 1 to 15 of them, the first
// starting "SC".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace cardfile {

enum class SaveFormat : uint8_t { NameHeader, Mcs, Psv, Headerless };

// The suite's own save file's header: the name, its NUL, zeros.
inline constexpr size_t NAME_HEADER_SIZE = 54;

struct SaveFile {
  std::string name;            // the card file name's bytes, at most 20
  std::vector<uint8_t> blocks; // whole blocks, first block first
};

// A short name for people: "save file with a 54-byte header", ...
std::string_view SaveFormatName(SaveFormat format);

// The format a save is written in for a file of this name: .mcs, .psv, and
// .srm/.raw (headerless) by extension, case ignored; NameHeader for any
// other name, so that names without those extensions get the suite's own
// save file byte for byte.
SaveFormat SaveFormatForName(std::string_view path);

// The save in `bytes`, its format chosen by content, then by `path`'s
// extension; a headerless save takes its name from `path`. Fails with
// BadFormat, Truncated, TooLarge (more than 15 blocks) or Unsupported (a
// PlayStation 2 .psv), saying what was expected and found.
struct ReadSave {
  SaveFormat format = SaveFormat::NameHeader;
  SaveFile save;
  // What people should know about the file as read ("the signature does
  // not match ..."); empty for a sound file.
  std::vector<std::string> repairs;
};
base::Result<ReadSave> ReadSaveFile(std::span<const uint8_t> bytes, std::string_view path);

// The file's bytes in `format` (signed, for Psv). Mcs and Psv hold a name
// of at most 20 bytes (a longer one is cut there); the 54-byte header holds
// up to 53.
std::vector<uint8_t> WriteSaveFile(SaveFormat format, const SaveFile& save);

// The card file name a headerless save named `path` stands for: the base
// name without its extension; when that is longer than 20 bytes, the part
// from its product code on ("sotn0-BASLUS-00067DRAX00.srm" gives
// "BASLUS-00067DRAX00"), else its first 20 bytes.
std::string SaveNameFromFileName(std::string_view path);

} // namespace cardfile
