#pragma once

// Service 6, sound memory.
//
//   0x1E read sound memory: reads the first byte (dword) and the byte count
//        (dword); sends those bytes of sound memory, then a closing byte 0.
//        A range that does not lie within the 524288 bytes is refused:
//        nothing is sent.

#include <vector>

#include "cartsim/service.h"
#include "cartsim/sound_memory.h"
#include "link/commands.h"

namespace cartsim {

using comms::CMD_READ_SOUND_MEMORY;

class SoundService final : public Service {
public:
  explicit SoundService(std::vector<uint8_t> memory) : m_memory(std::move(memory)) {
    m_memory.resize(SOUND_MEMORY_SIZE);
  }

  void Run(uint8_t code, FirmwarePort& port) override;

  std::vector<uint8_t>& Memory() { return m_memory; }

private:
  std::vector<uint8_t> m_memory;
};

} // namespace cartsim
