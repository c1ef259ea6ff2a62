#include "cardvault/core/card_files.h"

#include <algorithm>
#include <filesystem>

#include "base/card_geometry.h"
#include "base/byte_io.h"
#include "cardfile/card_container.h"
#include "link/builtin_console.h"

namespace cardvault {
namespace {

constexpr size_t HEADER_FRAME = 0;
constexpr size_t FIRST_DIRECTORY_FRAME = 1;
constexpr size_t FIRST_SPARE_FRAME = 16; // the frames that stand in for broken sectors
constexpr size_t SPARE_FRAMES = 20;
constexpr size_t TEST_FRAME = 63;
constexpr uint8_t FREE_STATE = 0xA0;
constexpr uint16_t NO_NEXT = 0xFFFF;

uint8_t* Frame(std::vector<uint8_t>& card, size_t frame) { return card.data() + frame * base::CARD_FRAME_SIZE; }

// The last byte of a directory-block frame is the XOR of the others.
void Seal(uint8_t* frame) {
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < base::CARD_FRAME_SIZE; ++i) sum ^= frame[i];
  frame[base::CARD_FRAME_SIZE - 1] = sum;
}

} // namespace

base::Status CheckCardFile(const std::string& path) {
  if (path.empty()) return base::Error(base::ErrorCode::BadValue, "expected the name of a card file, found none");
  if (const auto problem = comms::CardFileProblem(path)) return base::Error(base::ErrorCode::BadFormat, *problem);
  return {};
}

std::string AbsoluteCardPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

base::Result<comms::PortSettings> WithCardFile(comms::PortSettings settings, uint8_t slot,
                                               const std::string& path) {
  if (slot > 1) return base::Error(base::ErrorCode::BadValue, "expected slot 1 or 2");
  const std::string absolute = AbsoluteCardPath(path);
  if (const base::Status usable = CheckCardFile(absolute); !usable) return usable.Failure();
  if (absolute.size() > comms::MAX_CARD_PATH)
    return base::Error(base::ErrorCode::BadValue, absolute + ": expected a path of at most " +
                                                      std::to_string(comms::MAX_CARD_PATH) + " bytes");
  settings.transport = comms::Transport::BuiltIn;
  settings.card_paths[slot] = absolute;
  if (const auto why = comms::ValidatePortSettings(settings)) return base::Error(base::ErrorCode::BadValue, *why);
  return settings;
}

std::vector<uint8_t> BlankCard() {
  std::vector<uint8_t> card(base::CARD_SIZE, 0);
  uint8_t* header = Frame(card, HEADER_FRAME);
  header[0] = 'M';
  header[1] = 'C';
  Seal(header);
  for (size_t k = 0; k < base::CARD_DATA_BLOCKS; ++k) {
    uint8_t* frame = Frame(card, FIRST_DIRECTORY_FRAME + k);
    frame[0] = FREE_STATE;
    base::StoreU16LE(frame + 8, NO_NEXT);
    Seal(frame);
  }
  for (size_t i = 0; i < SPARE_FRAMES; ++i) {
    uint8_t* frame = Frame(card, FIRST_SPARE_FRAME + i);
    base::StoreU32LE(frame, 0xFFFFFFFF);
    base::StoreU16LE(frame + 8, NO_NEXT);
    Seal(frame);
  }
  std::copy_n(header, base::CARD_FRAME_SIZE, Frame(card, TEST_FRAME));
  return card;
}

base::Status WriteBlankCardFile(const std::string& path) {
  cardfile::CardFile file;
  file.container = cardfile::ContainerForName(path);
  file.card = BlankCard();
  return cardfile::StoreCardFile(path, file);
}

std::string SlotLabel(const comms::PortSettings& settings, uint8_t slot, const std::string& port) {
  if (settings.transport != comms::Transport::BuiltIn || slot > 1 || settings.card_paths[slot].empty())
    return port;
  return std::filesystem::path(settings.card_paths[slot]).filename().string();
}

} // namespace cardvault
