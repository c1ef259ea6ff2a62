// The DexDrive's side of the reader client: its start-up, and a frame read
// or written in its framing (dexdrive_protocol.h).

#include <algorithm>
#include <vector>

#include "cardreader/dexdrive_protocol.h"
#include "cardreader/reader_client.h"
#include "cardreader/reader_messages.h"

namespace cardreader {
namespace {

using base::Error;
using base::ErrorCode;

std::vector<uint8_t> Command(uint8_t type, std::span<const uint8_t> args = {}) {
  std::vector<uint8_t> bytes(DEX_PREFIX.begin(), DEX_PREFIX.end());
  bytes.push_back(type);
  bytes.insert(bytes.end(), args.begin(), args.end());
  return bytes;
}

bool HasPrefix(std::span<const uint8_t, DEX_HEADER> header) {
  return std::equal(DEX_PREFIX.begin(), DEX_PREFIX.end(), header.begin());
}

} // namespace

base::Status ReaderClient::StartDexDrive() {
  const std::string& device = m_port.Name();
  m_port.Discard(std::chrono::milliseconds(0));
  if (base::Status sent = m_port.Write(Command(DEX_START, DEX_START_KEY), m_timeouts.byte); !sent) return sent;
  std::array<uint8_t, DEX_HEADER + DEX_IDENTITY_BYTES> identity{};
  if (!m_port.Read(identity, m_timeouts.identify_try * 2))
    return Error(ErrorCode::Unsupported, device + ": no answer to the DexDrive start-up");
  if (!HasPrefix(std::span(identity).first<DEX_HEADER>()) || identity[3] != DEX_IDENTITY)
    return Error(ErrorCode::Unsupported, device + ": not a DexDrive (it answers start-up with something else)");
  const auto model = std::span(identity).subspan(DEX_HEADER + 1, DEX_MODEL.size());
  if (!std::equal(model.begin(), model.end(), DEX_MODEL.begin()))
    return Error(ErrorCode::Unsupported, device + ": a DexDrive for another console's cards (model \"" +
                                             std::string(model.begin(), model.end()) + "\")");
  // Woken within its window; the PSX drive answers the wake as a command it
  // does not know, which is all it ever says to it.
  if (base::Status sent = m_port.Write(Command(DEX_WAKE), m_timeouts.byte); !sent) return sent;
  std::array<uint8_t, DEX_HEADER> woken{};
  (void)m_port.Read(woken, m_timeouts.identify_try);
  m_port.Discard(std::chrono::milliseconds(20));
  m_kind = ReaderKind::DexDrive;
  m_version = identity[DEX_HEADER + 1 + DEX_MODEL.size()];
  return {};
}

base::Result<uint8_t> ReaderClient::DexAnswerType(uint16_t frame) {
  std::array<uint8_t, DEX_HEADER> header{};
  if (base::Status got = m_port.Read(header, m_timeouts.byte); !got) return OnFrame(got.Failure(), m_port.Name(), frame);
  if (!HasPrefix(header))
    return Error(ErrorCode::BadFormat, m_port.Name() + ": " + FrameName(frame) + ": not a DexDrive's answer");
  return header[3];
}

base::Result<Frame> ReaderClient::DexReadOnce(uint16_t frame) {
  ++m_frames_read;
  const uint8_t args[2] = {static_cast<uint8_t>(frame & 0xFF), static_cast<uint8_t>(frame >> 8)};
  if (base::Status sent = m_port.Write(Command(DEX_READ, args), m_timeouts.byte); !sent)
    return OnFrame(sent.Failure(), m_port.Name(), frame);
  const auto type = DexAnswerType(frame);
  if (!type) return type.Failure();
  if (*type == DEX_NO_CARD)
    return Error(ErrorCode::Refused, m_port.Name() + ": " + FrameName(frame) + ": no card in the DexDrive");
  if (*type != DEX_DATA)
    return Error(ErrorCode::BadFormat, m_port.Name() + ": " + FrameName(frame) + ": answer " + Hex(*type));
  std::array<uint8_t, READER_FRAME_SIZE + 1> answer{};
  if (base::Status got = m_port.Read(answer, m_timeouts.byte); !got) return OnFrame(got.Failure(), m_port.Name(), frame);
  Frame data{};
  std::copy_n(answer.begin(), READER_FRAME_SIZE, data.begin());
  if (answer[READER_FRAME_SIZE] != FrameExchangeChecksum(frame, data))
    return Error(ErrorCode::BadFormat, m_port.Name() + ": " + FrameName(frame) + ": wrong checksum");
  return data;
}

base::Status ReaderClient::DexWriteOnce(uint16_t frame, std::span<const uint8_t, READER_FRAME_SIZE> data) {
  ++m_frames_written;
  const auto high = static_cast<uint8_t>(frame >> 8);
  const auto low = static_cast<uint8_t>(frame & 0xFF);
  std::vector<uint8_t> args = {high, low, BitsReversed(high), BitsReversed(low)};
  args.insert(args.end(), data.begin(), data.end());
  args.push_back(XorOf(args));
  if (base::Status sent = m_port.Write(Command(DEX_WRITE, args), m_timeouts.byte); !sent)
    return OnFrame(sent.Failure(), m_port.Name(), frame);
  const auto type = DexAnswerType(frame);
  if (!type) return type.Failure();
  switch (*type) {
  case DEX_WRITTEN:
  case DEX_WRITTEN_SAME: return {};
  case DEX_NO_CARD:
    return Error(ErrorCode::Refused, m_port.Name() + ": " + FrameName(frame) + ": no card in the DexDrive");
  case DEX_REFUSED:
    return Error(ErrorCode::Refused,
                 m_port.Name() + ": " + FrameName(frame) + ": the DexDrive refused it (a wrong checksum or frame)");
  default:
    return Error(ErrorCode::BadFormat, m_port.Name() + ": " + FrameName(frame) + ": answer " + Hex(*type));
  }
}

} // namespace cardreader
