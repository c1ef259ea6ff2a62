#include "cardvault/core/pocket_commands.h"

#include "base/file_io.h"
#include "cardvault/core/card_commands.h"
#include "cardvault/core/pocket_requests.h"

namespace cardvault {
namespace {

// A failed exchange is a link failure of the session.
template <typename T> T Tracked(CardSession& session, T result) {
  if (!result && IsLinkFailure(result.Failure())) session.MarkLinkFailure();
  return result;
}

} // namespace

base::Result<std::vector<uint8_t>> PocketExchange(comms::LinkRecord& link, uint8_t slot,
                                                  std::span<const uint8_t> request) {
  CardCommand exchange(link, "PocketStation exchange");
  if (request.size() > UINT16_MAX)
    return base::Error(base::ErrorCode::BadValue,
                       "PocketStation exchange: expected at most 65535 bytes, found " +
                           std::to_string(request.size()));
  if (auto s = exchange.Start(CMD_POCKET_EXCHANGE, slot); !s) return s.Failure();
  if (auto s = exchange.Word(static_cast<uint16_t>(request.size())); !s) return s.Failure();
  if (auto s = exchange.CheckedBlock(request); !s) return s.Failure();
  std::vector<uint8_t> reply(request.size());
  if (auto s = exchange.ReceiveBlock(reply); !s) return s.Failure();
  if (auto s = exchange.ReceiveStatus(); !s) return s.Failure();
  return reply;
}

base::Result<std::vector<uint8_t>> ReadKernelRom(CardSession& session, uint8_t slot,
                                                 std::atomic<uint32_t>* bytes_read) {
  std::vector<uint8_t> rom;
  rom.reserve(KERNEL_ROM_BYTES);
  if (bytes_read) *bytes_read = 0;
  for (uint32_t offset = 0; offset < KERNEL_ROM_BYTES; offset += POCKET_CHUNK) {
    const auto reply = Tracked(
        session, PocketExchange(session.Link(), slot, ReadMemoryRequest(KERNEL_ROM_ADDRESS + offset)));
    if (!reply) return reply.Failure();
    const auto chunk = Tracked(session, ReadMemoryData(*reply));
    if (!chunk) return chunk.Failure();
    rom.insert(rom.end(), chunk->begin(), chunk->end());
    if (bytes_read) *bytes_read = static_cast<uint32_t>(rom.size());
  }
  return rom;
}

base::Status DumpKernelRom(CardSession& session, uint8_t slot, const std::string& path,
                           std::atomic<uint32_t>* bytes_read) {
  // The temporary file is made first, so that an unwritable place is known
  // before anything is read.
  base::AtomicFile file;
  if (const base::Status opened = file.Open(path); !opened) return opened;
  const auto rom = ReadKernelRom(session, slot, bytes_read);
  if (!rom) {
    file.Abort();
    return rom.Failure();
  }
  base::Status written = file.Write(*rom);
  if (written) written = file.Commit();
  if (!written) file.Abort();
  return written;
}

base::Result<DisplayPicture> ReadDisplay(comms::LinkRecord& link, uint8_t slot) {
  const auto reply = PocketExchange(link, slot, ReadMemoryRequest(DISPLAY_ADDRESS));
  if (!reply) return reply.Failure();
  const auto chunk = ReadMemoryData(*reply);
  if (!chunk) return chunk.Failure();
  return *chunk;
}

base::Status SetPocketClock(CardSession& session, uint8_t slot, const LocalTime& now) {
  const auto reply = Tracked(session, PocketExchange(session.Link(), slot, SetClockRequest(now)));
  if (!reply) return reply.Failure();
  return {};
}

base::Result<uint32_t> QuerySerialNumber(CardSession& session, uint8_t slot) {
  const auto reply = Tracked(session, PocketExchange(session.Link(), slot, QueryRequest()));
  if (!reply) return reply.Failure();
  return Tracked(session, QuerySerialNumber(*reply));
}

base::Status RewriteSerialNumber(CardSession& session, uint8_t slot, uint32_t serial_number) {
  if (serial_number > MAX_SERIAL_NUMBER)
    return base::Error(base::ErrorCode::BadValue,
                       "serial number: expected 0 to 16777215, found " + std::to_string(serial_number));
  for (const auto& request : SerialWriteRequests(SerialWord(serial_number))) {
    const auto reply = Tracked(session, PocketExchange(session.Link(), slot, request));
    if (!reply) return reply.Failure();
  }
  const auto run = Tracked(session, PocketExchange(session.Link(), slot, RunRoutineRequest()));
  if (!run) return run.Failure();
  return {};
}

} // namespace cardvault
