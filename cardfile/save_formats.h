#pragma once

// The single-save formats, one file each (name_header_save.cpp,
// mcs_save.cpp, psv_save.cpp, headerless_save.cpp); save_container.cpp
// chooses among them. Internal to cardfile.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/card_geometry.h"
#include "base/error.h"
#include "cardfile/save_container.h"

namespace cardfile {

inline constexpr size_t MCS_HEADER_SIZE = 128;
inline constexpr size_t PSV_HEADER_SIZE = 0x84;
inline constexpr size_t MAX_SAVE_BLOCKS = base::CARD_DATA_BLOCKS;

// Whether `bytes` are, by their size and magics, a file of that format.
bool LooksLikeNameHeaderSave(std::span<const uint8_t> bytes);
bool LooksLikeMcsSave(std::span<const uint8_t> bytes);
bool LooksLikePsvSave(std::span<const uint8_t> bytes);
bool LooksLikeHeaderlessSave(std::span<const uint8_t> bytes);

// The blocks after a header of `header_size` bytes, checked: whole 8192-byte
// blocks, 1 to 15 of them, the first starting "SC". `format` names the
// file's layout in messages.
base::Status CheckSaveBlocks(std::span<const uint8_t> blocks, const std::string& subject,
                             std::string_view format);

base::Result<ReadSave> ReadNameHeaderSave(std::span<const uint8_t> bytes, const std::string& subject);
base::Result<ReadSave> ReadMcsSave(std::span<const uint8_t> bytes, const std::string& subject);
base::Result<ReadSave> ReadPsvSave(std::span<const uint8_t> bytes, const std::string& subject);
base::Result<ReadSave> ReadHeaderlessSave(std::span<const uint8_t> bytes, std::string_view path,
                                          const std::string& subject);

std::vector<uint8_t> WriteNameHeaderSave(const SaveFile& save);
std::vector<uint8_t> WriteMcsSave(const SaveFile& save);
std::vector<uint8_t> WritePsvSave(const SaveFile& save);

} // namespace cardfile
