#pragma once

// Services installed only by tests, to drive the link's edges.
//   0x11 checksum: word n, n bytes, word checksum -> status word (0, or
//        0x8000 when the checksum is not the 16-bit sum of the bytes)
//   0x12 stall: dword n -> n / 2 bytes of a counting pattern, then waits for
//        a byte that never comes
//   0x13 answers: byte v (answered v XOR 0xFF), byte w (not answered) -> w

#include <vector>

#include "cartsim/service.h"

namespace linktest {

inline constexpr uint8_t SERVICE_TEST = 7;

class TestService final : public cartsim::Service {
public:
  void Run(uint8_t code, cartsim::FirmwarePort& port) override {
    if (code == 0x11) {
      uint16_t size = 0, checksum = 0;
      if (!port.ReadWord(size)) return;
      std::vector<uint8_t> block(size);
      if (!port.ReadBytes(block) || !port.ReadWord(checksum)) return;
      uint16_t sum = 0;
      for (uint8_t b : block) sum = static_cast<uint16_t>(sum + b);
      port.WriteWord(sum == checksum ? 0 : 0x8000);
    } else if (code == 0x12) {
      uint32_t size = 0;
      if (!port.ReadDWord(size)) return;
      std::vector<uint8_t> half(size / 2);
      for (size_t i = 0; i < half.size(); ++i) half[i] = static_cast<uint8_t>(i);
      if (!port.WriteBytes(half)) return;
      uint8_t never = 0;
      port.ReadByte(never);
    } else if (code == 0x13) {
      uint8_t v = 0, w = 0;
      if (!port.ReadByte(v)) return;
      port.SetAnswer(static_cast<uint8_t>(v ^ 0xFF));
      if (!port.ReadByte(w)) return;
      port.WriteByte(w);
    }
  }
};

} // namespace linktest
