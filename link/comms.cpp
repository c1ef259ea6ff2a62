#include "link/comms.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "base/byte_io.h"
#include "link/builtin_console.h"
#include "link/link_port.h"
#include "link/protocol.h"
#include "link/transfer_pace.h"

namespace comms {

namespace proto = protocol;

// The port exists from the start, so that no call made from two threads
// (a transfer and the port dialog) ever creates it twice.
LinkRecord::LinkRecord() : port(std::make_unique<LinkPort>()) {}
LinkRecord::~LinkRecord() = default;

namespace {

LinkPort& PortOf(LinkRecord& link) {
  if (!link.port) link.port = std::make_unique<LinkPort>();
  return *link.port;
}

uint32_t TimeoutOf(LinkRecord& link) {
  return link.timeout != 0 ? link.timeout : PortOf(link).Settings().timeout_ms;
}

uint32_t MinRateOf(LinkRecord& link) {
  return link.min_rate != 0 ? link.min_rate : PortOf(link).Settings().min_rate;
}

// A block's pace: two time-outs' worth of grace, so that a cartridge that
// says nothing at all still fails for its silence, then the minimum rate.
TransferPace PaceOf(LinkRecord& link) {
  return TransferPace(MinRateOf(link), std::chrono::milliseconds(uint64_t{TimeoutOf(link)} * 2),
                      TransferPace::Clock::now());
}

// `extra_ms`: how much longer than the time-out a wait may last.
WaitRules RulesOf(LinkRecord& link, TransferPace* pace, uint32_t extra_ms = 0) {
  const uint32_t timeout = TimeoutOf(link);
  const uint32_t wait = extra_ms > UINT32_MAX - timeout ? UINT32_MAX : timeout + extra_ms;
  return WaitRules{wait, [&link] { return link.cancel[0] != 0 || link.cancel[1] != 0; }, pace};
}

// The rate a write's answer is waited for at; the minimum rate, or the
// default one when the settings ask for none.
constexpr uint32_t FALLBACK_RATE = 1024;

// Any failure ends the connection: the stream may stand in the middle of a
// frame, and bytes of the abandoned command may still be on their way. The
// next SendMarvexComm connects afresh.
bool Fail(LinkRecord& link, LinkFailure why) {
  if (link.port) {
    link.port->Close();
    link.port->last_failure = why;
  }
  return false;
}

LinkFailure FailureOf(IoResult r) {
  switch (r) {
  case IoResult::Timeout:
    return LinkFailure::TimedOut;
  case IoResult::Cancelled:
    return LinkFailure::Cancelled;
  case IoResult::Closed:
    return LinkFailure::Dropped;
  case IoResult::TooSlow:
    return LinkFailure::TooSlow;
  case IoResult::Ok:
    break;
  }
  return LinkFailure::None;
}

bool NotOpen(LinkRecord& link) { return Fail(link, LinkFailure::NotOpen); }

// `pace`: that of the block the bytes belong to, if any.
bool Write(LinkRecord& link, std::span<const uint8_t> frame, TransferPace* pace = nullptr) {
  LinkPort& port = PortOf(link);
  if (!port.IsOpen()) return NotOpen(link);
  if (const IoResult r = port.Link().Write(frame, RulesOf(link, pace)); r != IoResult::Ok)
    return Fail(link, FailureOf(r));
  return true;
}

bool Read(LinkRecord& link, std::span<uint8_t> out, TransferPace* pace = nullptr, uint32_t extra_ms = 0) {
  LinkPort& port = PortOf(link);
  if (!port.IsOpen()) return NotOpen(link);
  if (const IoResult r = port.Link().Read(out, RulesOf(link, pace, extra_ms)); r != IoResult::Ok)
    return Fail(link, FailureOf(r));
  return true;
}

// Sends bytes as data frames of at most one piece each; a block (with its
// pace) also counts into the checksum and the progress counters.
bool SendData(LinkRecord& link, std::span<const uint8_t> bytes, TransferPace* block) {
  std::vector<uint8_t> frame;
  frame.reserve(3 + std::min(bytes.size(), proto::MAX_PIECE));
  while (!bytes.empty()) {
    if (link.cancel[0] || link.cancel[1]) return Fail(link, LinkFailure::Cancelled);
    const size_t size = std::min(bytes.size(), proto::MAX_PIECE);
    frame.resize(3 + size);
    frame[0] = proto::FRAME_DATA;
    base::StoreU16LE(&frame[1], static_cast<uint16_t>(size));
    std::memcpy(&frame[3], bytes.data(), size);
    if (!Write(link, frame, block)) return false;
    if (block) {
      link.checksum = proto::AddToChecksum(link.checksum, bytes.data(), size);
      link.progress_done += static_cast<uint32_t>(size);
    }
    bytes = bytes.subspan(size);
  }
  return true;
}

// Asks for exactly out.size() bytes and receives them; a block (with its
// pace) also advances the progress counters. The wait for the first frame
// may last `extra_ms` longer than the time-out.
bool ReceiveData(LinkRecord& link, std::span<uint8_t> out, TransferPace* block, uint32_t extra_ms = 0) {
  uint8_t ask[5] = {proto::FRAME_RECEIVE};
  base::StoreU32LE(&ask[1], static_cast<uint32_t>(out.size()));
  if (!Write(link, ask, block)) return false;
  bool first = true;
  while (!out.empty()) {
    uint8_t header[3];
    if (!Read(link, header, block, first ? extra_ms : 0)) return false;
    first = false;
    const size_t size = base::LoadU16LE(&header[1]);
    // Anything but a data frame that fits what is still due breaks the protocol.
    if (header[0] != proto::FRAME_DATA || size == 0 || size > out.size())
      return Fail(link, LinkFailure::Protocol);
    if (!Read(link, out.first(size), block)) return false;
    out = out.subspan(size);
    if (block) link.progress_done += static_cast<uint32_t>(size);
  }
  return true;
}

bool StartCommand(LinkRecord& link, uint8_t code) {
  LinkPort& port = PortOf(link);
  const uint8_t seq = port.NextSeq();
  const uint8_t frame[3] = {proto::FRAME_COMMAND, seq, code};
  if (!Write(link, frame)) return false;
  uint8_t reply[2];
  if (!Read(link, reply)) return false;
  if (reply[0] != proto::FRAME_TAKEN || reply[1] != seq) return Fail(link, LinkFailure::Protocol);
  return true;
}

bool OpenPort(LinkRecord& link) {
  LinkPort& port = PortOf(link);
  port.last_failure = LinkFailure::None;
  if (port.Open(TimeoutOf(link))) return true;
  return NotOpen(link);
}

} // namespace

bool ReadRegComms(LinkRecord& link, int reserved) {
  if (reserved != 0) return false;
  LoadedPortSettings loaded = LoadPortSettingsChecked();
  LinkPort& port = PortOf(link);
  port.SetPending(loaded.settings);
  port.SetSettingsDamage(std::move(loaded.damage));
  return true;
}

bool SetCommsPort(LinkRecord& link) { return OpenPort(link); }

bool RestoreCommsPort(LinkRecord& link) {
  if (link.port) link.port->Close();
  return true;
}

bool SendMarvexComm(LinkRecord& link, uint8_t code) {
  link.cancel[0] = 0;
  link.cancel[1] = 0;
  LinkPort& port = PortOf(link);
  if (port.TakePending()) port.Close();
  // A connection that was open may have gone since (a restarted cartsim):
  // one fresh try on a new connection.
  const bool was_open = port.IsOpen();
  if (!was_open && !OpenPort(link)) return false;
  port.last_failure = LinkFailure::None;
  if (StartCommand(link, code)) return true;
  if (!was_open || port.last_failure != LinkFailure::Dropped) return false;
  if (!OpenPort(link)) return false;
  return StartCommand(link, code);
}

std::optional<uint8_t> SendByte(LinkRecord& link, uint8_t value) {
  const uint8_t frame[2] = {proto::FRAME_ASK_BYTE, value};
  if (!Write(link, frame)) return std::nullopt;
  uint8_t reply[2];
  if (!Read(link, reply)) return std::nullopt;
  if (reply[0] != proto::FRAME_ANSWER) {
    Fail(link, LinkFailure::Protocol);
    return std::nullopt;
  }
  return reply[1];
}

bool SendWord(LinkRecord& link, uint16_t value) {
  uint8_t b[2];
  base::StoreU16LE(b, value);
  return SendData(link, b, nullptr);
}

bool SendDWord(LinkRecord& link, uint32_t value) {
  uint8_t b[4];
  base::StoreU32LE(b, value);
  return SendData(link, b, nullptr);
}

bool SendBlock(LinkRecord& link, std::span<const uint8_t> block) {
  if (block.size() > UINT32_MAX) return false; // the progress counters are 32-bit
  link.progress_total = static_cast<uint32_t>(block.size());
  link.progress_done = 0;
  TransferPace pace = PaceOf(link);
  return SendData(link, block, &pace);
}

bool RecBlock(LinkRecord& link, std::span<uint8_t> buffer) {
  if (buffer.size() > UINT32_MAX) return false; // so is the receive request
  link.progress_total = static_cast<uint32_t>(buffer.size());
  link.progress_done = 0;
  if (buffer.empty()) return PortOf(link).IsOpen();
  TransferPace pace = PaceOf(link);
  return ReceiveData(link, buffer, &pace);
}

std::optional<uint8_t> RecByte(LinkRecord& link) {
  uint8_t b;
  if (!ReceiveData(link, {&b, 1}, nullptr)) return std::nullopt;
  return b;
}

std::optional<uint16_t> RecWord(LinkRecord& link) {
  uint8_t b[2];
  if (!ReceiveData(link, b, nullptr)) return std::nullopt;
  return base::LoadU16LE(b);
}

std::optional<uint16_t> RecWordAfterWrite(LinkRecord& link, uint64_t written) {
  const uint32_t rate = MinRateOf(link) != 0 ? MinRateOf(link) : FALLBACK_RATE;
  const uint64_t extra = written * 1000 / rate;
  uint8_t b[2];
  if (!ReceiveData(link, b, nullptr, extra > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(extra)))
    return std::nullopt;
  return base::LoadU16LE(b);
}

std::optional<uint32_t> RecDWord(LinkRecord& link) {
  uint8_t b[4];
  if (!ReceiveData(link, b, nullptr)) return std::nullopt;
  return base::LoadU32LE(b);
}

PortSettings CurrentPortSettings(const LinkRecord& link) {
  return link.port ? link.port->Settings() : PortSettings{};
}

void UsePortSettings(LinkRecord& link, const PortSettings& settings) {
  LinkPort& port = PortOf(link);
  port.SetPending(settings);
  port.SetSettingsDamage(std::nullopt);
}

std::optional<base::Error> SettingsDamage(const LinkRecord& link) {
  return link.port ? link.port->SettingsDamage() : std::nullopt;
}

LinkFailure LastFailure(const LinkRecord& link) {
  return link.port ? link.port->last_failure : LinkFailure::None;
}

std::string PortError(const LinkRecord& link) { return link.port ? link.port->Error() : std::string(); }

void AttachConsole(LinkRecord& link, std::shared_ptr<cartsim::Console> console) {
  PortOf(link).SetPendingConsole(std::move(console));
}

} // namespace comms
