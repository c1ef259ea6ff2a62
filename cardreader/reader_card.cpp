/*
 * Keeps the frames already fetched in front of the reader client, so that repeated reads do not go
 * over the line again. Dump and WriteChanged walk the card through ReadFrame and WriteFrame, while
 * CheckDirectory goes past the cache to the client. A client failure in any of them leaves the
 * cache empty, so the next access asks the card anew.
 */
#include "cardreader/reader_card.h"

#include <algorithm>

namespace cardreader {
namespace {

using base::Error;
using base::ErrorCode;

} // namespace

void ReaderCard::DropCache() {
  for (auto& frame : m_cache) frame.reset();
}

size_t ReaderCard::CachedFrames() const {
  return static_cast<size_t>(std::count_if(m_cache.begin(), m_cache.end(), [](const auto& f) { return f.has_value(); }));
}

base::Result<Frame> ReaderCard::ReadFrame(uint16_t frame) {
  if (frame >= m_cache.size())
    return Error(ErrorCode::BadValue, Device() + ": frame " + std::to_string(frame) + " is past the card's end");
  if (m_cache[frame]) return *m_cache[frame];
  auto got = m_client.ReadFrame(frame);
  if (!got) {
    DropCache();
    return got.Failure();
  }
  m_cache[frame] = *got;
  return got;
}

base::Status ReaderCard::WriteFrame(uint16_t frame, std::span<const uint8_t, READER_FRAME_SIZE> data) {
  if (frame >= m_cache.size())
    return Error(ErrorCode::BadValue, Device() + ": frame " + std::to_string(frame) + " is past the card's end");
  m_cache[frame].reset();
  base::Status last;
  // At most three rounds of write and compare. Only a mismatch leads to another round; a client
  // failure leaves the loop at once.
  for (int attempt = 0; attempt <= 2; ++attempt) {
    last = m_client.WriteFrame(frame, data);
    if (!last) break; // the client has retried already
    // Asked of the client, not of this class's ReadFrame, so that the comparison is with what the
    // card answers.
    auto back = m_client.ReadFrame(frame);
    if (!back) {
      last = back.Failure();
      break;
    }
    if (std::equal(data.begin(), data.end(), back->begin())) {
      m_cache[frame] = *back;
      return {};
    }
    last = Error(ErrorCode::Io, Device() + ": frame " + std::to_string(frame) + " does not read back as written");
  }
  DropCache();
  return last;
}

base::Result<std::vector<uint8_t>> ReaderCard::Dump(const std::function<void(size_t, size_t)>& progress) {
  std::vector<uint8_t> image;
  image.reserve(base::CARD_SIZE);
  for (size_t i = 0; i < base::CARD_FRAMES; ++i) {
    auto frame = ReadFrame(static_cast<uint16_t>(i));
    if (!frame) return frame.Failure();
    image.insert(image.end(), frame->begin(), frame->end());
    if (progress) progress(i + 1, base::CARD_FRAMES);
  }
  return image;
}

base::Status ReaderCard::WriteChanged(std::span<const uint8_t> image) {
  if (image.size() != base::CARD_SIZE)
    return Error(ErrorCode::BadValue, Device() + ": a card image is " + std::to_string(base::CARD_SIZE) + " bytes");
  for (size_t i = 0; i < base::CARD_FRAMES; ++i) {
    const auto wanted = image.subspan(i * READER_FRAME_SIZE).first<READER_FRAME_SIZE>();
    auto held = ReadFrame(static_cast<uint16_t>(i));
    if (!held) return held.Failure();
    if (std::equal(wanted.begin(), wanted.end(), held->begin())) continue;
    // The first failure ends the pass with earlier frames already written; a later call skips
    // those that match.
    if (base::Status written = WriteFrame(static_cast<uint16_t>(i), wanted); !written) return written;
  }
  return {};
}

base::Result<bool> ReaderCard::CheckDirectory() {
  bool changed = false;
  for (uint16_t i = 0; i < DIRECTORY_FRAMES; ++i) {
    auto fresh = m_client.ReadFrame(i);
    if (!fresh) {
      DropCache();
      return fresh.Failure();
    }
    // A frame not held before cannot show a change, so a check on an empty cache returns false.
    if (m_cache[i] && *m_cache[i] != *fresh) changed = true;
    m_cache[i] = *fresh;
  }
  if (changed) {
    std::vector<Frame> directory;
    // The loop above has filled each of these entries. They are set aside because DropCache clears
    // them along with the data frames.
    for (uint16_t i = 0; i < DIRECTORY_FRAMES; ++i) directory.push_back(*m_cache[i]);
    DropCache();
    for (uint16_t i = 0; i < DIRECTORY_FRAMES; ++i) m_cache[i] = directory[i];
  }
  return changed;
}

} // namespace cardreader
