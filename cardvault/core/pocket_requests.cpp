#include "cardvault/core/pocket_requests.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "base/byte_io.h"
#include "cardvault/core/device/serial_routine_code.h"

namespace cardvault {
namespace {

constexpr size_t ADDRESS_OFFSET = 3;
constexpr size_t LENGTH_OFFSET = 7;
constexpr size_t WRITE_MARK_OFFSET = 8;
constexpr uint8_t MEMORY_ACCESS = 0x01;
constexpr uint8_t WRITE_MARK = 0x06;
constexpr uint32_t READ_COUNT = 1; // bytes 9-12 of a read request

std::vector<uint8_t> MemoryRequest(uint8_t kind, uint32_t address, size_t size, uint8_t length) {
  std::vector<uint8_t> r(size, 0);
  r[0] = kind;
  r[1] = MEMORY_ACCESS;
  base::StoreU32LE(&r[ADDRESS_OFFSET], address);
  r[LENGTH_OFFSET] = length;
  return r;
}

constexpr size_t ROUTINE_AREA = ROUTINE_LAST_ADDRESS + 1 - ROUTINE_DATA_ADDRESS;
static_assert(sizeof(device::SERIAL_ROUTINE_CODE) + 4 <= ROUTINE_AREA,
              "the serial routine must end by 0x6FF");

} // namespace

std::vector<uint8_t> ReadMemoryRequest(uint32_t address) {
  auto r = MemoryRequest(POCKET_READ_MEMORY, address, MEMORY_REQUEST_SIZE, POCKET_CHUNK);
  base::StoreU32LE(&r[REPLY_DATA_OFFSET], READ_COUNT);
  return r;
}

std::vector<uint8_t> WriteMemoryRequest(uint32_t address, const PocketChunk& data) {
  auto r = MemoryRequest(POCKET_WRITE, address, MEMORY_REQUEST_SIZE, POCKET_CHUNK);
  r[WRITE_MARK_OFFSET] = WRITE_MARK;
  std::copy(data.begin(), data.end(), r.begin() + REPLY_DATA_OFFSET);
  return r;
}

std::vector<uint8_t> WriteWordRequest(uint32_t address, uint32_t value) {
  auto r = MemoryRequest(POCKET_WRITE, address, WORD_WRITE_REQUEST_SIZE, 4);
  r[WRITE_MARK_OFFSET] = WRITE_MARK;
  base::StoreU32LE(&r[REPLY_DATA_OFFSET], value);
  return r;
}

std::vector<uint8_t> QueryRequest() {
  std::vector<uint8_t> r(QUERY_REQUEST_SIZE, 0);
  r[0] = POCKET_QUERY;
  return r;
}

std::vector<uint8_t> RunRoutineRequest() {
  std::vector<uint8_t> r(RUN_REQUEST_SIZE, 0);
  r[0] = POCKET_RUN_ROUTINE;
  return r;
}

base::Result<PocketChunk> ReadMemoryData(std::span<const uint8_t> reply) {
  if (reply.size() < REPLY_DATA_OFFSET + POCKET_CHUNK)
    return base::Error(base::ErrorCode::Link, "read memory reply: expected at least 137 bytes, found " +
                                                  std::to_string(reply.size()));
  PocketChunk chunk;
  std::copy_n(reply.begin() + REPLY_DATA_OFFSET, POCKET_CHUNK, chunk.begin());
  return chunk;
}

base::Result<uint32_t> QuerySerialNumber(std::span<const uint8_t> reply) {
  if (reply.size() < REPLY_SERIAL_OFFSET + 3)
    return base::Error(base::ErrorCode::Link,
                       "query reply: expected at least 11 bytes, found " + std::to_string(reply.size()));
  const uint8_t* p = &reply[REPLY_SERIAL_OFFSET];
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

base::Result<uint32_t> ParseSerialNumber(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::string_view digits = text;
  while (!digits.empty() && blank(digits.front())) digits.remove_prefix(1);
  while (!digits.empty() && blank(digits.back())) digits.remove_suffix(1);
  uint32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, ec] = std::from_chars(digits.data(), end, value);
  const bool only_digits =
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits.empty() || !only_digits || ec != std::errc() || stop != end || value > MAX_SERIAL_NUMBER)
    return base::Error(base::ErrorCode::BadValue,
                       "ID: expected a number from 0 to 16777215, found \"" + std::string(text) + "\"");
  return value;
}

std::span<const uint8_t> SerialRoutineCode() { return device::SERIAL_ROUTINE_CODE; }

std::array<std::vector<uint8_t>, 3> SerialWriteRequests(uint32_t serial_word) {
  std::array<uint8_t, 2 * POCKET_CHUNK> area{};
  base::StoreU32LE(area.data(), serial_word);
  const auto code = SerialRoutineCode();
  std::copy(code.begin(), code.end(), area.begin() + 4);
  PocketChunk first, second;
  std::copy_n(area.begin(), POCKET_CHUNK, first.begin());
  std::copy_n(area.begin() + POCKET_CHUNK, POCKET_CHUNK, second.begin());
  return {WriteMemoryRequest(ROUTINE_DATA_ADDRESS, first),
          WriteMemoryRequest(ROUTINE_DATA_ADDRESS + POCKET_CHUNK, second),
          WriteWordRequest(ENTRY_POINTER_ADDRESS, ROUTINE_ENTRY_ADDRESS)};
}

} // namespace cardvault
