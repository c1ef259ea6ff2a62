#include "cartsim/sound_service.h"

namespace cartsim {

void SoundService::Run(uint8_t code, FirmwarePort& port) {
  if (code != CMD_READ_SOUND_MEMORY) return;
  uint32_t first = 0;
  uint32_t count = 0;
  if (!port.ReadDWord(first) || !port.ReadDWord(count)) return;
  if (first > m_memory.size() || count > m_memory.size() - first) return;
  if (!port.WriteBytes({m_memory.data() + first, count})) return;
  port.WriteByte(0);
}

} // namespace cartsim
