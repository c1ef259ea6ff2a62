/*
 * Moves integers of fixed width and byte order in and out of byte buffers. The integer reads go
 * through ReadBytes, which checks the bounds and advances the position, then decode with the Load
 * helpers. The integer writes encode into a small local array and append it with WriteBytes.
 */
#include "base/byte_io.h"

namespace base {

bool ByteReader::Seek(size_t position) {
  if (position > m_data.size()) return false;
  m_position = position;
  return true;
}

bool ByteReader::Skip(size_t count) {
  // Comparing with what remains avoids the sum m_position + count, which could wrap for a huge
  // count.
  if (count > Remaining()) return false;
  m_position += count;
  return true;
}

std::optional<std::span<const uint8_t>> ByteReader::ReadBytes(size_t count) {
  if (count > Remaining()) return std::nullopt;
  // A view into the caller's buffer, not a copy: it is valid only while that buffer is.
  auto bytes = m_data.subspan(m_position, count);
  m_position += count;
  return bytes;
}

std::optional<uint8_t> ByteReader::ReadU8() {
  auto bytes = ReadBytes(1);
  if (!bytes) return std::nullopt;
  return (*bytes)[0];
}

std::optional<uint16_t> ByteReader::ReadU16LE() {
  auto bytes = ReadBytes(2);
  if (!bytes) return std::nullopt;
  return LoadU16LE(bytes->data());
}

std::optional<uint32_t> ByteReader::ReadU32LE() {
  auto bytes = ReadBytes(4);
  if (!bytes) return std::nullopt;
  return LoadU32LE(bytes->data());
}

// Bytes 01 02 give 0x0102 here and 0x0201 in ReadU16LE.
std::optional<uint16_t> ByteReader::ReadU16BE() {
  auto bytes = ReadBytes(2);
  if (!bytes) return std::nullopt;
  return LoadU16BE(bytes->data());
}

std::optional<uint32_t> ByteReader::ReadU32BE() {
  auto bytes = ReadBytes(4);
  if (!bytes) return std::nullopt;
  return LoadU32BE(bytes->data());
}

void ByteWriter::WriteU16LE(uint16_t value) {
  uint8_t b[2];
  StoreU16LE(b, value);
  WriteBytes(b);
}

void ByteWriter::WriteU32LE(uint32_t value) {
  uint8_t b[4];
  StoreU32LE(b, value);
  WriteBytes(b);
}

void ByteWriter::WriteU16BE(uint16_t value) {
  uint8_t b[2];
  StoreU16BE(b, value);
  WriteBytes(b);
}

void ByteWriter::WriteU32BE(uint32_t value) {
  uint8_t b[4];
  StoreU32BE(b, value);
  WriteBytes(b);
}

} // namespace base
