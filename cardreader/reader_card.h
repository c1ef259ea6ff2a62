#pragma once

// A memory card in a card reader, frame by frame, with a frame cache.
//
// A frame is asked of the reader the first time it is wanted and kept; a
// dump asks only for the frames not yet held, each once. Writes go through
// at once: each written frame is read back and compared, and written again
// (up to the client's retries) while it differs; a frame that still fails
// fails the write with its number. Any failure empties the cache, since
// the card may have been pulled or swapped; so does a directory that no
// longer matches the one held (CheckDirectory).

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "base/card_geometry.h"
#include "cardreader/reader_client.h"

namespace cardreader {

inline constexpr uint16_t DIRECTORY_FRAMES = 16; // header and the 15 directory frames

class ReaderCard {
public:
  explicit ReaderCard(ReaderClient client) : m_client(std::move(client)) {}

  const ReaderClient& Client() const { return m_client; }
  const std::string& Device() const { return m_client.Device(); }

  base::Result<Frame> ReadFrame(uint16_t frame);
  base::Status WriteFrame(uint16_t frame, std::span<const uint8_t, READER_FRAME_SIZE> data);

  // The whole card, 131072 bytes; `progress` hears (frames done, frames).
  base::Result<std::vector<uint8_t>> Dump(const std::function<void(size_t, size_t)>& progress = {});
  // Writes every frame of `image` that differs from what the card holds
  // (read first where not cached), in ascending order.
  base::Status WriteChanged(std::span<const uint8_t> image);

  // Reads the directory frames afresh; when they differ from the ones
  // held, the card was changed behind our back and the cache empties.
  // True when the card changed.
  base::Result<bool> CheckDirectory();

  void DropCache();
  size_t CachedFrames() const;

private:
  ReaderClient m_client;
  std::vector<std::optional<Frame>> m_cache = std::vector<std::optional<Frame>>(base::CARD_FRAMES);
};

} // namespace cardreader
