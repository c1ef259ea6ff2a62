// The reader simulator answering as a DexDrive: bytes before "IAI" are
// dropped, every command but start-up is answered "not started" until the
// drive was started, and a frame is read or written in the drive's framing.
// `--bad-sector N` answers "no card" to reads of N and refuses writes of it.

#include <algorithm>
#include <vector>

#include "base/card_geometry.h"
#include "cardreader/dexdrive_protocol.h"
#include "cardreader/reader_protocol.h"
#include "cartsim/reader/reader_simulator.h"

namespace cartsim {
namespace {

using namespace cardreader;

constexpr uint8_t SIMULATED_DEX_VERSION = 0x46; // 1.12

std::vector<uint8_t> Reply(uint8_t type, std::span<const uint8_t> args = {}) {
  std::vector<uint8_t> bytes(DEX_PREFIX.begin(), DEX_PREFIX.end());
  bytes.push_back(type);
  bytes.insert(bytes.end(), args.begin(), args.end());
  return bytes;
}

bool Known(uint8_t type) { return type == DEX_START || type == DEX_STATUS || type == DEX_READ || type == DEX_WRITE; }

// Bytes a command takes after its header.
size_t ArgumentsOf(uint8_t type) {
  switch (type) {
  case DEX_START: return DEX_START_BYTES;
  case DEX_READ: return 2;
  case DEX_WRITE: return DEX_WRITE_ARGS;
  default: return 0;
  }
}

} // namespace

bool ReaderSimulator::AnswerDexDrive(std::vector<uint8_t>& in) {
  const auto start = std::search(in.begin(), in.end(), DEX_PREFIX.begin(), DEX_PREFIX.end());
  // Keep a part of the prefix that may be completed by the next bytes.
  const size_t keep = start != in.end() ? 0 : std::min<size_t>(in.size(), DEX_PREFIX.size() - 1);
  in.erase(in.begin(), start != in.end() ? start : in.end() - static_cast<ptrdiff_t>(keep));
  if (in.size() < DEX_HEADER) return false;
  const uint8_t type = in[3];
  const size_t used = DEX_HEADER + ArgumentsOf(type);
  if (in.size() < used) return false;
  const auto args = std::span<const uint8_t>(in).subspan(DEX_HEADER, used - DEX_HEADER);
  if (type == DEX_START) {
    m_dex_started = true;
    const uint8_t identity[DEX_IDENTITY_BYTES] = {0x5A, DEX_MODEL[0], DEX_MODEL[1], DEX_MODEL[2], SIMULATED_DEX_VERSION};
    Send(Reply(DEX_IDENTITY, identity));
  } else if (!Known(type)) {
    // The wake too, as the PSX drive does.
    Send(Reply(DEX_REFUSED));
  } else if (!m_dex_started) {
    Send(Reply(DEX_NOT_STARTED));
  } else if (type == DEX_STATUS) {
    Send(Reply(DEX_CARD, std::array<uint8_t, 1>{0x10}));
  } else if (type == DEX_READ) {
    const uint16_t frame = static_cast<uint16_t>(args[0] | args[1] << 8);
    if (frame == m_faults.bad_sector_frame) {
      Send(Reply(DEX_NO_CARD));
    } else if (frame >= base::CARD_FRAMES) {
      Send(Reply(DEX_DATA));
    } else {
      std::array<uint8_t, READER_FRAME_SIZE + 1> answer{};
      ReadFrameInto(frame, answer);
      Send(Reply(DEX_DATA, answer));
    }
  } else {
    const uint16_t frame = static_cast<uint16_t>(args[0] << 8 | args[1]);
    const bool sound = XorOf(args.first(DEX_WRITE_ARGS - 1)) == args[DEX_WRITE_ARGS - 1] &&
                       args[2] == BitsReversed(args[0]) && args[3] == BitsReversed(args[1]) &&
                       frame < base::CARD_FRAMES && frame != m_faults.bad_sector_frame;
    const auto data = args.subspan(4, READER_FRAME_SIZE);
    uint8_t answer = DEX_REFUSED;
    if (sound) {
      const bool same = std::equal(data.begin(), data.end(), m_image.begin() + frame * READER_FRAME_SIZE);
      if (frame != m_faults.unwritable_frame) Keep(frame, data);
      answer = same ? DEX_WRITTEN_SAME : DEX_WRITTEN;
    }
    Send(Reply(answer));
  }
  in.erase(in.begin(), in.begin() + static_cast<ptrdiff_t>(used));
  return true;
}

} // namespace cartsim
