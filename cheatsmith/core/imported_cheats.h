#pragma once

// What the cheat database readers hand to the code list writer: games, each
// with its master code lines and its named cheats, and the notes said about
// what could not be carried over.
//
// Names and titles are UTF-8 here (repaired and free of control
// characters); the code list writer turns them into Shift-JIS. Every code
// line is an address and a value as the cartridge keeps them (32 bits each).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cheatsmith {

struct CodeLine {
  uint32_t address = 0;
  uint32_t value = 0;

  bool operator==(const CodeLine&) const = default;
};

struct ImportedCheat {
  std::string name;
  bool on = true;
  uint32_t line = 0; // where the cheat begins in its database file (1-based)
  std::vector<CodeLine> lines;
};

struct ImportedGame {
  std::string title;
  std::string serial;      // empty when the database names none
  std::string master_name; // the cheat the master code lines came from
  std::vector<CodeLine> master;
  std::vector<ImportedCheat> cheats;
};

enum class NoteKind {
  kLeftOut, // a cheat (or an option choice) that was not converted
  kNote,    // converted, but not quite as written (said so the user knows)
};

struct ImportNote {
  NoteKind kind = NoteKind::kNote;
  std::string source; // the database file's base name; empty for a single file
  std::string cheat;  // the cheat's name as the database gives it; may be empty
  uint32_t line = 0;  // 0 when the note is about the whole file
  std::string reason;
};

struct ImportResult {
  std::vector<ImportedGame> games;
  std::vector<ImportNote> notes;
  size_t cheats_read = 0;     // cheats found in the databases
  size_t cheats_left_out = 0; // of those, left out whole

  size_t Converted() const { return cheats_read - cheats_left_out; }
};

} // namespace cheatsmith
