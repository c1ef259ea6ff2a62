#pragma once

// Checked reading and writing of fixed-width integers in byte buffers.
//
// ByteReader walks a caller-owned span; every read reports failure at the
// end of the buffer instead of yielding a made-up value, and a failed read
// leaves the position where it was. ByteWriter appends to a caller-owned
// vector. Names say the width and the byte order: LE little-endian, BE
// big-endian (most significant byte first).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace base {

class ByteReader {
public:
  explicit ByteReader(std::span<const uint8_t> data, size_t position = 0)
      : m_data(data), m_position(position) {}

  size_t Position() const { return m_position; }
  size_t Size() const { return m_data.size(); }
  size_t Remaining() const { return m_position <= m_data.size() ? m_data.size() - m_position : 0; }

  // Moves to an absolute offset; fails (and stays) past the end.
  bool Seek(size_t position);
  bool Skip(size_t count);

  std::optional<uint8_t> ReadU8();
  std::optional<uint16_t> ReadU16LE();
  std::optional<uint32_t> ReadU32LE();
  std::optional<uint16_t> ReadU16BE();
  std::optional<uint32_t> ReadU32BE();
  // The next `count` bytes, or nothing when fewer remain.
  std::optional<std::span<const uint8_t>> ReadBytes(size_t count);

private:
  std::span<const uint8_t> m_data;
  size_t m_position;
};

class ByteWriter {
public:
  explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}

  void WriteU8(uint8_t value) { m_out.push_back(value); }
  void WriteU16LE(uint16_t value);
  void WriteU32LE(uint32_t value);
  void WriteU16BE(uint16_t value);
  void WriteU32BE(uint32_t value);
  void WriteBytes(std::span<const uint8_t> bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }
  void WriteZeros(size_t count) { m_out.insert(m_out.end(), count, 0); }

private:
  std::vector<uint8_t>& m_out;
};

// Unchecked accessors for fixed layouts whose size the caller has already
// validated (for example with a static_assert or an explicit length check).
inline uint16_t LoadU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32LE(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint16_t LoadU16BE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t LoadU32BE(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline void StoreU16LE(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32LE(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU16BE(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void StoreU32BE(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

} // namespace base
