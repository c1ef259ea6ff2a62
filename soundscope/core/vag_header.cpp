#include "soundscope/core/vag_header.h"

#include <algorithm>
#include <cstring>

#include "base/byte_io.h"
#include "spuenc/core/vag_file.h"

namespace soundscope {
namespace {

constexpr uint32_t MAX_HEADER_RATE = 192000;
constexpr size_t SILENT_BLOCK = 16;

} // namespace

std::vector<uint8_t> BuildHeaderedVag(std::span<const uint8_t> blocks, uint32_t rate, std::string_view name) {
  const auto data_size = static_cast<uint32_t>(SILENT_BLOCK + blocks.size());
  const spuenc::VagHeader header =
      spuenc::BuildVagHeader(data_size, rate, name.substr(0, spuenc::VAG_NAME_BYTES));
  std::vector<uint8_t> out(header.begin(), header.end());
  out.resize(out.size() + SILENT_BLOCK, 0);
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

std::optional<VagHeaderInfo> ReadVagHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < VAG_HEADER_SIZE || std::memcmp(bytes.data(), "VAGp", 4) != 0) return std::nullopt;
  VagHeaderInfo info;
  info.version = base::LoadU32BE(bytes.data() + 4);
  info.data_size = base::LoadU32BE(bytes.data() + 12);
  info.rate = base::LoadU32BE(bytes.data() + 16);
  if (info.rate == 0 || info.rate > MAX_HEADER_RATE) return std::nullopt;
  const uint8_t* name = bytes.data() + 32;
  const size_t length = std::find(name, name + 16, uint8_t{0}) - name;
  info.name.assign(reinterpret_cast<const char*>(name), length);
  return info;
}

} // namespace soundscope
