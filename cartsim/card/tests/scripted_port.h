#pragma once

// A FirmwarePort for tests: feeds the bytes the PC would send, in order,
// and records what the firmware sends back. Reading past the script is
// the link going away.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/byte_io.h"
#include "cartsim/firmware_port.h"

namespace cartsim::test {

class ScriptedPort : public FirmwarePort {
public:
  // What the PC sends, built with the PC's calls.
  ScriptedPort& Byte(uint8_t v) {
    m_in.push_back(v);
    return *this;
  }
  ScriptedPort& Word(uint16_t v) {
    base::ByteWriter(m_in).WriteU16LE(v);
    return *this;
  }
  ScriptedPort& DWord(uint32_t v) {
    base::ByteWriter(m_in).WriteU32LE(v);
    return *this;
  }
  ScriptedPort& Block(std::span<const uint8_t> bytes) {
    m_in.insert(m_in.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A block followed by its checksum word (16-bit sum of its bytes).
  ScriptedPort& CheckedBlock(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    return Block(bytes).Word(static_cast<uint16_t>(sum));
  }

  bool ReadBytes(std::span<uint8_t> out) override {
    if (m_in.size() - m_read < out.size()) {
      m_read = m_in.size();
      return false;
    }
    std::copy_n(m_in.begin() + static_cast<ptrdiff_t>(m_read), out.size(), out.begin());
    m_read += out.size();
    return true;
  }
  void SetAnswer(uint8_t answer) override { answers.push_back(answer); }
  bool WriteBytes(std::span<const uint8_t> bytes) override {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  }

  bool AllRead() const { return m_read == m_in.size(); }

  // Walks through what the firmware sent.
  base::ByteReader Reply() const& { return base::ByteReader(out); }
  base::ByteReader Reply() const&& = delete; // would outlive the bytes

  std::vector<uint8_t> out;
  std::vector<uint8_t> answers;

private:
  std::vector<uint8_t> m_in;
  size_t m_read = 0;
};

} // namespace cartsim::test
