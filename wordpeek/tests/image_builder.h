#pragma once

// Builds card images for the tests byte by byte: zero-filled, with the
// image marker at 0x2004, and whatever names and word records a test sets.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "wordpeek/core/word_image.h"

namespace wordpeek::test {

class ImageBuilder {
public:
  ImageBuilder() : m_bytes(IMAGE_SIZE, 0) {
    std::copy(IMAGE_MARKER.begin(), IMAGE_MARKER.end(), m_bytes.begin() + MARKER_OFFSET);
  }

  // Game text bytes for word record `index` (0 to 271), as given.
  ImageBuilder& Record(size_t index, std::initializer_list<uint8_t> text) {
    return Put(WORD_TABLE_OFFSET + index * WORD_RECORD_SIZE, text);
  }
  ImageBuilder& Owner(std::initializer_list<uint8_t> text) { return Put(OWNER_NAME_OFFSET, text); }
  ImageBuilder& Companion(std::initializer_list<uint8_t> text) { return Put(COMPANION_NAME_OFFSET, text); }
  ImageBuilder& Put(size_t offset, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + static_cast<ptrdiff_t>(offset));
    return *this;
  }

  std::vector<uint8_t> Bytes() const { return m_bytes; }

private:
  std::vector<uint8_t> m_bytes;
};

// Shift-JIS bytes from a list of two-byte codes, for expected texts.
inline std::string Sjis(std::initializer_list<uint16_t> codes) {
  std::string text;
  for (uint16_t code : codes) {
    text.push_back(static_cast<char>(code >> 8));
    text.push_back(static_cast<char>(code & 0xFF));
  }
  return text;
}

} // namespace wordpeek::test
