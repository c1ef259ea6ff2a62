#include "spuenc/core/vag_file.h"

#include "base/byte_io.h"

#include <algorithm>
#include <cstring>

namespace spuenc {
namespace {

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The position of the '.' that starts the extension of the path's file
// name, or npos. Only the file name is looked at (never a '.' in a folder
// name such as "./" or "../"), and a leading '.' of the file name makes a
// hidden file, not an extension.
size_t ExtensionDot(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot <= name_start) return std::string_view::npos;
  return dot;
}

} // namespace

void WriteBe32(uint8_t* out, uint32_t value) { base::StoreU32BE(out, value); }

VagHeader BuildVagHeader(uint32_t data_size, uint32_t sample_rate, std::string_view name) {
  VagHeader header{};
  std::memcpy(header.data(), "VAGp", 4);
  WriteBe32(header.data() + 4, VAG_VERSION);
  WriteBe32(header.data() + 8, 0);
  WriteBe32(header.data() + 12, data_size);
  WriteBe32(header.data() + 16, sample_rate);
  const size_t length = std::min(name.size(), VAG_NAME_BYTES);
  std::memcpy(header.data() + 32, name.data(), length);
  return header;
}

std::string OutputPath(std::string_view input_path) {
  const size_t dot = ExtensionDot(input_path);
  // A file name without an extension gets one.
  if (dot == std::string_view::npos) return std::string(input_path) + ".VAG";
  return std::string(input_path.substr(0, dot + 1)) + "VAG";
}

std::string VagName(std::string_view output_path) {
  const size_t dot = ExtensionDot(output_path);
  const size_t end = dot == std::string_view::npos ? output_path.size() : dot;
  size_t start = end;
  while (start > 0 && IsNameCharacter(output_path[start - 1])) --start;
  // A longer run keeps its first 16 characters: the start of a name tells
  // more than its end.
  return std::string(output_path.substr(start, std::min(end - start, VAG_NAME_BYTES)));
}

} // namespace spuenc
