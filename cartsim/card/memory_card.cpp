/*
 * Keeps the whole card as one byte vector and reads or edits its directory in place, with no
 * parsed copy held beside it. Files() walks the directory frames afresh on each call, and
 * ReadFile, CheckNewFile and DeleteFile build on its result, so a file number holds only until the
 * directory changes. WriteFile runs its checks first, then picks free blocks and fills them. Edits
 * to a directory frame end in SealFrame, because the checksum covers the bytes just changed.
 */
#include "cartsim/card/memory_card.h"

#include <algorithm>
#include <cstring>

#include "base/byte_io.h"

namespace cartsim {
namespace {

constexpr size_t HEADER_FRAME = 0;
constexpr size_t FIRST_DIRECTORY_FRAME = 1;
constexpr size_t FIRST_BROKEN_FRAME = 16;
constexpr size_t BROKEN_FRAME_COUNT = 20;
constexpr size_t TEST_FRAME = 63;

constexpr size_t DIR_STATE = 0x00;
constexpr size_t DIR_SIZE = 0x04;
constexpr size_t DIR_NEXT = 0x08;
constexpr size_t DIR_NAME = 0x0A;
constexpr size_t CHECKSUM = 0x7F;
constexpr uint16_t NO_NEXT = 0xFFFF;

// Deleted blocks count as free, so their space can be reused. A state outside these four,
// including an unknown one from an outside image, counts as taken and WriteFile leaves that block
// alone.
bool IsFreeState(uint8_t state) {
  return state == static_cast<uint8_t>(DirState::Free) ||
         state == static_cast<uint8_t>(DirState::DeletedFirst) ||
         state == static_cast<uint8_t>(DirState::DeletedMiddle) ||
         state == static_cast<uint8_t>(DirState::DeletedLast);
}

} // namespace

MemoryCard::MemoryCard() : m_bytes(CARD_SIZE, 0) { Format(); }

std::optional<MemoryCard> MemoryCard::FromImage(std::span<const uint8_t> image) {
  if (image.size() != CARD_SIZE) return std::nullopt;
  // The constructor formats the card, then the copy replaces all of it, so block 0 ends up exactly
  // as the image has it. Only the size is checked here; a missing "MC" is left for IsFormatted to
  // report.
  MemoryCard card;
  std::copy(image.begin(), image.end(), card.m_bytes.begin());
  return card;
}

std::span<uint8_t> MemoryCard::Frame(size_t index) {
  return std::span<uint8_t>(m_bytes).subspan(index * CARD_FRAME_SIZE, CARD_FRAME_SIZE);
}

std::span<const uint8_t> MemoryCard::DirectoryFrame(size_t k) const {
  return std::span<const uint8_t>(m_bytes).subspan((FIRST_DIRECTORY_FRAME + k) * CARD_FRAME_SIZE,
                                                   CARD_FRAME_SIZE);
}

uint8_t MemoryCard::FrameChecksum(std::span<const uint8_t> frame) {
  uint8_t x = 0;
  // Stops before byte 0x7F, so the stored checksum never feeds into its own value. For the header
  // only 'M' and 'C' are nonzero: 0x4D ^ 0x43 = 0x0E.
  for (size_t i = 0; i < CHECKSUM && i < frame.size(); ++i) x ^= frame[i];
  return x;
}

void MemoryCard::SealFrame(size_t index) {
  auto frame = Frame(index);
  frame[CHECKSUM] = FrameChecksum(frame);
}

void MemoryCard::Format() {
  // Only block 0 changes: formatting frees every block but leaves the data.
  std::fill(m_bytes.begin(), m_bytes.begin() + CARD_BLOCK_SIZE, 0);
  auto header = Frame(HEADER_FRAME);
  header[0] = 'M';
  header[1] = 'C';
  SealFrame(HEADER_FRAME);
  for (size_t k = 0; k < CARD_DATA_BLOCKS; ++k) SetDirectoryFrame(k, DirState::Free, 0, NO_NEXT, {});
  for (size_t i = 0; i < BROKEN_FRAME_COUNT; ++i) {
    auto frame = Frame(FIRST_BROKEN_FRAME + i);
    base::StoreU32LE(&frame[0], 0xFFFFFFFF);
    base::StoreU16LE(&frame[8], 0xFFFF);
    SealFrame(FIRST_BROKEN_FRAME + i);
  }
  // Copied after the header was sealed, so the copy carries a matching checksum without a
  // SealFrame of its own.
  auto test = Frame(TEST_FRAME);
  std::copy(header.begin(), header.end(), test.begin());
}

bool MemoryCard::IsFormatted() const { return m_bytes[0] == 'M' && m_bytes[1] == 'C'; }

void MemoryCard::SetDirectoryFrame(size_t k, DirState state, uint32_t size, uint16_t next,
                                   std::span<const uint8_t> name) {
  auto frame = Frame(FIRST_DIRECTORY_FRAME + k);
  // Clearing first removes what an earlier file left in the frame and supplies the NUL after the
  // name: a 20-byte name fills 0x0A to 0x1D and 0x1E stays zero.
  std::fill(frame.begin(), frame.end(), 0);
  frame[DIR_STATE] = static_cast<uint8_t>(state);
  base::StoreU32LE(&frame[DIR_SIZE], size);
  base::StoreU16LE(&frame[DIR_NEXT], next);
  std::copy_n(name.begin(), std::min(name.size(), CARD_MAX_NAME_LENGTH), frame.begin() + DIR_NAME);
  SealFrame(FIRST_DIRECTORY_FRAME + k);
}

std::vector<CardFile> MemoryCard::Files() const {
  std::vector<CardFile> files;
  for (size_t k = 0; k < CARD_DATA_BLOCKS; ++k) {
    const auto frame = DirectoryFrame(k);
    if (frame[DIR_STATE] != static_cast<uint8_t>(DirState::First)) continue;
    CardFile file;
    const auto* name = reinterpret_cast<const char*>(&frame[DIR_NAME]);
    // The limit matters for outside images: a name stored without a NUL ends there instead of
    // running on through the frame.
    file.name.assign(name, strnlen(name, CARD_MAX_NAME_LENGTH));
    file.size = base::LoadU32LE(&frame[DIR_SIZE]);
    file.first_block = static_cast<uint8_t>(k);
    file.blocks.push_back(static_cast<uint8_t>(k));
    std::array<bool, CARD_DATA_BLOCKS> seen{};
    seen[k] = true;
    uint16_t next = base::LoadU16LE(&frame[DIR_NEXT]);
    while (next != NO_NEXT) {
      // The range test must come first, as next indexes both seen and the directory. seen makes
      // the walk finite: a chain 3, 5, 3 stops here with blocks {3, 5} and intact false.
      if (next >= CARD_DATA_BLOCKS || seen[next]) {
        file.intact = false;
        break;
      }
      const uint8_t state = DirectoryFrame(next)[DIR_STATE];
      // A link to a free block or to a first block breaks the chain too. The blocks found so far
      // stay in the list.
      if (state != static_cast<uint8_t>(DirState::Middle) && state != static_cast<uint8_t>(DirState::Last)) {
        file.intact = false;
        break;
      }
      seen[next] = true;
      file.blocks.push_back(static_cast<uint8_t>(next));
      // A Last block ends the file whatever its next field holds.
      if (state == static_cast<uint8_t>(DirState::Last)) break;
      next = base::LoadU16LE(&DirectoryFrame(next)[DIR_NEXT]);
    }
    files.push_back(std::move(file));
  }
  return files;
}

size_t MemoryCard::FreeBlocks() const {
  size_t count = 0;
  for (size_t k = 0; k < CARD_DATA_BLOCKS; ++k) count += IsFreeState(DirectoryFrame(k)[DIR_STATE]) ? 1 : 0;
  return count;
}

std::optional<std::vector<uint8_t>> MemoryCard::ReadFile(size_t file_number, CardError* error) const {
  auto set_error = [&](CardError e) {
    if (error) *error = e;
  };
  const auto files = Files();
  if (file_number >= files.size()) {
    set_error(CardError::BadFileNumber);
    return std::nullopt;
  }
  const CardFile& file = files[file_number];
  if (!file.intact) {
    set_error(CardError::BrokenFile);
    return std::nullopt;
  }
  std::vector<uint8_t> data;
  // The length comes from the chain, not from the stored size field, which an outside image may
  // have set to anything.
  data.reserve(file.blocks.size() * CARD_BLOCK_SIZE);
  for (uint8_t k : file.blocks) {
    const auto begin = m_bytes.begin() + static_cast<ptrdiff_t>((k + 1) * CARD_BLOCK_SIZE);
    data.insert(data.end(), begin, begin + CARD_BLOCK_SIZE);
  }
  set_error(CardError::None);
  return data;
}

CardError MemoryCard::CheckNewFile(std::span<const uint8_t> name, size_t block_count) const {
  // A NUL inside the name is refused because Files() would read the name back cut short at that
  // point.
  if (name.empty() || name.size() > CARD_MAX_NAME_LENGTH ||
      std::find(name.begin(), name.end(), 0) != name.end())
    return CardError::BadName;
  if (block_count == 0 || block_count > CARD_DATA_BLOCKS) return CardError::BadLength;
  for (const CardFile& file : Files()) {
    if (std::equal(file.name.begin(), file.name.end(), name.begin(), name.end(),
                   [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
      return CardError::NameExists;
  }
  if (block_count > FreeBlocks()) return CardError::NoSpace;
  return CardError::None;
}

CardError MemoryCard::WriteFile(std::span<const uint8_t> name, std::span<const uint8_t> data) {
  if (data.size() % CARD_BLOCK_SIZE != 0) return CardError::BadLength;
  const size_t count = data.size() / CARD_BLOCK_SIZE;
  // Every refusal happens before the first byte changes, so a refused write leaves the card as it
  // was. Passing also means at least count blocks are free, which keeps blocks[i] below in range.
  if (const CardError error = CheckNewFile(name, count); error != CardError::None) return error;

  std::vector<size_t> blocks;
  for (size_t k = 0; k < CARD_DATA_BLOCKS && blocks.size() < count; ++k)
    if (IsFreeState(DirectoryFrame(k)[DIR_STATE])) blocks.push_back(k);

  for (size_t i = 0; i < count; ++i) {
    const size_t k = blocks[i];
    std::copy_n(data.begin() + static_cast<ptrdiff_t>(i * CARD_BLOCK_SIZE), CARD_BLOCK_SIZE,
                m_bytes.begin() + static_cast<ptrdiff_t>((k + 1) * CARD_BLOCK_SIZE));
    const bool last = i + 1 == count;
    // With blocks 2, 4 and 7 chosen, frame 2 is First with next 4, frame 4 is Middle with next 7,
    // and frame 7 is Last with 0xFFFF. A one-block file is First with 0xFFFF and has no Last.
    const uint16_t next = last ? NO_NEXT : static_cast<uint16_t>(blocks[i + 1]);
    if (i == 0)
      SetDirectoryFrame(k, DirState::First, static_cast<uint32_t>(data.size()), next, name);
    else
      SetDirectoryFrame(k, last ? DirState::Last : DirState::Middle, 0, next, {});
  }
  return CardError::None;
}

CardError MemoryCard::DeleteFile(size_t file_number) {
  const auto files = Files();
  if (file_number >= files.size()) return CardError::BadFileNumber;
  // The rest of each frame stays as it was, as the console leaves it; only
  // the state and the checksum change.
  for (uint8_t k : files[file_number].blocks) {
    auto frame = Frame(FIRST_DIRECTORY_FRAME + k);
    // Adding 0x50 turns 0x51 into 0xA1 and keeps the block's place in the chain readable from its
    // state. On a damaged chain only the blocks reached before the break are marked.
    frame[DIR_STATE] = static_cast<uint8_t>(frame[DIR_STATE] + (0xA1 - 0x51));
    SealFrame(FIRST_DIRECTORY_FRAME + k);
  }
  return CardError::None;
}

} // namespace cartsim
