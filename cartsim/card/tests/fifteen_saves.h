#pragma once

// A full card for tests and benchmarks: 15 one-block saves, each with a
// header naming one icon frame, named "BESLES-000NN" + `tag` (NN from 10).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cartsim/card/memory_card.h"

namespace cartsim::test {

inline void WriteFifteenSaves(MemoryCard& card, const std::string& tag) {
  for (int i = 0; i < 15; ++i) {
    const std::string name = "BESLES-000" + std::to_string(10 + i) + tag;
    std::vector<uint8_t> block(CARD_BLOCK_SIZE, static_cast<uint8_t>(i));
    block[0] = 'S';
    block[1] = 'C';
    block[2] = 0x11;
    card.WriteFile(std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()), block);
  }
}

inline std::vector<uint8_t> FifteenSaveCard(const std::string& tag) {
  MemoryCard card;
  WriteFifteenSaves(card, tag);
  const auto bytes = card.Bytes();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace cartsim::test
