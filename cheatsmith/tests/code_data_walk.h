#pragma once

// Reads compiled code data back into games, codes and lines, so tests can
// compare what two code lists compile to without going through text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cheatsmith/core/imported_cheats.h"

namespace cheatsmith::test {

struct WalkedCode {
  std::string name; // Shift-JIS bytes
  bool on = true;
  std::vector<CodeLine> lines;
};

struct WalkedGame {
  std::string title;
  std::vector<CodeLine> master;
  std::vector<WalkedCode> codes;
};

// Nothing when the data does not follow the layout to its 0xFF.
inline std::optional<std::vector<WalkedGame>> WalkCodeData(std::span<const uint8_t> data) {
  std::vector<WalkedGame> games;
  size_t at = 0;
  auto text = [&](std::string& out) {
    while (at < data.size() && data[at] != 0) out += static_cast<char>(data[at++]);
    return at++ < data.size();
  };
  auto line = [&](std::vector<CodeLine>& out) {
    at = (at + 3) & ~size_t{3};
    if (at + 8 > data.size()) return false;
    auto u32 = [&](size_t p) {
      return uint32_t{data[p]} | uint32_t{data[p + 1]} << 8 | uint32_t{data[p + 2]} << 16 |
             uint32_t{data[p + 3]} << 24;
    };
    out.push_back({u32(at), u32(at + 4)});
    at += 8;
    return true;
  };
  while (at < data.size() && data[at] != 0xFF) {
    WalkedGame game;
    if (!text(game.title) || at + 2 > data.size()) return std::nullopt;
    const unsigned groups = static_cast<uint8_t>(data[at] - 0x30),
                   masters = static_cast<uint8_t>(data[at + 1] - 0x30);
    at += 2;
    for (unsigned k = 0; k < masters; ++k)
      if (!line(game.master)) return std::nullopt;
    for (unsigned g = 0; g < groups; ++g) {
      WalkedCode code;
      if (!text(code.name) || at + 2 > data.size()) return std::nullopt;
      const unsigned lines = static_cast<uint8_t>(data[at] - 0x30);
      code.on = data[at + 1] == 0x31;
      at += 2;
      for (unsigned k = 0; k < lines; ++k)
        if (!line(code.lines)) return std::nullopt;
      game.codes.push_back(std::move(code));
    }
    games.push_back(std::move(game));
  }
  if (at >= data.size()) return std::nullopt;
  return games;
}

} // namespace cheatsmith::test
