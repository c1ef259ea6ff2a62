/*
 * Packs bytes into, and unpacks them from, a stream where control bits and data bytes are
 * interleaved. PackCodeData walks the input with MatchFinder and hands each literal or
 * back-reference to PackWriter; UnpackCodeData takes them back through PackReader. Both sides must
 * ask for bits and bytes in the same order, since a control byte's place in the stream depends on
 * when its first bit is needed.
 */
#include "cheatsmith/core/code_packing.h"

#include "cheatsmith/core/match_finder.h"

namespace cheatsmith {
namespace {

constexpr size_t SHORT_DISTANCE_MAX = 255;

// Control bits go into a byte reserved in the output ahead of the data
// bytes they steer; a ninth bit opens the next one at the end of the output.
class PackWriter {
public:
  explicit PackWriter(std::vector<uint8_t>& out) : m_out(out) {}

  // Bits enter at the low end, so the first of eight ends up in bit 7. The control byte is kept as
  // an index because the buffer of m_out may move as it grows.
  void Bit(unsigned bit) {
    if (m_bits == 8) {
      m_control = m_out.size();
      m_out.push_back(0);
      m_bits = 0;
    }
    m_out[m_control] = static_cast<uint8_t>((m_out[m_control] << 1) | bit);
    ++m_bits;
  }
  void Byte(uint8_t byte) { m_out.push_back(byte); }

  // The first control byte, with the 0 of the first literal already in it.
  void Start() {
    m_control = m_out.size();
    m_out.push_back(0);
    m_bits = 1;
  }
  // Writes the end mark, 1 0 and a zero byte. The shift moves the bits of a part-filled control
  // byte up to bit 7: a one-byte input leaves 0 1 0, so 0x02 becomes 0x40.
  void Finish() {
    Bit(1);
    Bit(0);
    m_out[m_control] = static_cast<uint8_t>(m_out[m_control] << (8 - m_bits));
    Byte(0);
  }

private:
  std::vector<uint8_t>& m_out;
  size_t m_control = 0;
  unsigned m_bits = 8;
};

void PutLength(PackWriter& writer, size_t length) {
  if (length == 2) {
    writer.Bit(0);
    return;
  }
  writer.Bit(1);
  // The top set bit of n is implied and the rest follow as pairs. Length 7 gives n = 6 (110), so 1
  // 1 then 0 0; the reader goes 1, 3, 6 and adds 1. The length must be 2 or more, or n has no set
  // bit to find.
  const size_t n = length - 1;
  int top = 63;
  while (!((n >> top) & 1)) --top;
  for (int k = top - 1; k >= 0; --k) {
    writer.Bit(static_cast<unsigned>((n >> k) & 1));
    writer.Bit(k > 0 ? 1 : 0);
  }
}

// Reads control bits and data bytes from a stream that may end anywhere.
class PackReader {
public:
  explicit PackReader(std::span<const uint8_t> stream) : m_stream(stream) {}

  bool Bit(unsigned& bit) {
    if (m_bits == 0) {
      if (!Byte(m_control)) return false;
      m_bits = 8;
    }
    --m_bits;
    bit = (m_control >> m_bits) & 1;
    return true;
  }
  bool Byte(uint8_t& byte) {
    if (m_pos >= m_stream.size()) return false;
    byte = m_stream[m_pos++];
    return true;
  }
  size_t Position() const { return m_pos; }

private:
  std::span<const uint8_t> m_stream;
  size_t m_pos = 0;
  uint8_t m_control = 0;
  unsigned m_bits = 0;
};

} // namespace

std::vector<uint8_t> PackCodeData(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  if (data.empty()) return out;
  out.reserve(data.size() + data.size() / 8 + 4);
  PackWriter writer(out);
  writer.Start();
  writer.Byte(data[0]);
  MatchFinder finder(data, PACK_WINDOW);
  size_t i = 1;
  while (i < data.size()) {
    const Match match = finder.Find(i);
    if (match.length < 2) {
      writer.Bit(0);
      writer.Byte(data[i]);
      ++i;
      continue;
    }
    writer.Bit(1);
    if (match.distance <= SHORT_DISTANCE_MAX) {
      writer.Bit(0);
      // Distances 1 to 255 become 255 to 1, so 0 stays free for the end mark.
      writer.Byte(static_cast<uint8_t>(256 - match.distance));
    } else {
      // f is 0 to 4095 for distances 4351 down to 256, which fits twelve bits. Distance 1000 gives
      // 3351 = 0xD17: byte 0xD1, then bits 0 1 1 1.
      const size_t f = PACK_WINDOW - match.distance;
      writer.Bit(1);
      writer.Byte(static_cast<uint8_t>(f >> 4));
      for (int k = 3; k >= 0; --k) writer.Bit(static_cast<unsigned>((f >> k) & 1));
    }
    PutLength(writer, match.length);
    i += match.length;
  }
  writer.Finish();
  return out;
}

UnpackResult UnpackCodeData(std::span<const uint8_t> stream, size_t max_output) {
  UnpackResult result;
  std::vector<uint8_t>& out = result.data;
  PackReader reader(stream);
  // Returns a fresh result, so the output made before the failure is dropped.
  auto fail = [&](UnpackError error) {
    UnpackResult failed;
    failed.error = error;
    failed.stream_used = reader.Position();
    return failed;
  };

  // The first item is a literal whatever its control bit says.
  unsigned bit = 0;
  uint8_t byte = 0;
  if (!reader.Bit(bit) || !reader.Byte(byte)) return fail(UnpackError::kTruncated);
  if (max_output < 1) return fail(UnpackError::kOutputTooLarge);
  out.push_back(byte);

  for (;;) {
    if (!reader.Bit(bit)) return fail(UnpackError::kTruncated);
    if (bit == 0) {
      if (!reader.Byte(byte)) return fail(UnpackError::kTruncated);
      if (out.size() >= max_output) return fail(UnpackError::kOutputTooLarge);
      out.push_back(byte);
      continue;
    }
    if (!reader.Bit(bit) || !reader.Byte(byte)) return fail(UnpackError::kTruncated);
    size_t distance = 0;
    if (bit == 0) {
      if (byte == 0) break;
      distance = 256u - byte;
    } else {
      unsigned low = 0;
      for (int k = 0; k < 4; ++k) {
        if (!reader.Bit(bit)) return fail(UnpackError::kTruncated);
        low = (low << 1) | bit;
      }
      distance = PACK_WINDOW - (size_t{byte} * 16 + low);
    }

    // Length code; n is bounded by the room left so that it cannot overflow.
    if (!reader.Bit(bit)) return fail(UnpackError::kTruncated);
    size_t length = 2;
    if (bit == 1) {
      uint64_t n = 1;
      unsigned more = 1;
      while (more) {
        if (!reader.Bit(bit) || !reader.Bit(more)) return fail(UnpackError::kTruncated);
        n = 2 * n + bit;
        if (n > max_output) return fail(UnpackError::kOutputTooLarge);
      }
      length = static_cast<size_t>(n) + 1;
    }
    if (distance > out.size()) return fail(UnpackError::kBeforeStart);
    // The output never exceeds max_output, so the subtraction cannot wrap.
    if (length > max_output - out.size()) return fail(UnpackError::kOutputTooLarge);
    const size_t from = out.size() - distance;
    // Reads what it has just written when the length exceeds the distance: distance 1 and length 5
    // repeat the last byte five times.
    for (size_t k = 0; k < length; ++k) out.push_back(out[from + k]);
  }
  result.stream_used = reader.Position();
  return result;
}

} // namespace cheatsmith
