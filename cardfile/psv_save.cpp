#include <algorithm>
#include <array>

#include "base/byte_io.h"
#include "base/card_geometry.h"
#include "cardfile/file_naming.h"
#include "cardfile/save_formats.h"
#include "cardfile/signature.h"

namespace cardfile {
namespace {

// PS3 export of a PlayStation save, a 0x84-byte header, then the blocks:
//   0x00   8  "\0VSP" and 4 zero bytes
//   0x08  20  seed of the signature's key
//   0x1C  20  HMAC-SHA1 of the whole file with this field zeroed
//   0x38   4  u32 0x14
//   0x3C   4  u32 1: a PlayStation (not PlayStation 2) save
//   0x40   4  u32 the save's size in bytes
//   0x44   4  u32 0x84, where the blocks start
//   0x48   4  u32 0x200
//   0x5C   4  u32 0x2000
//   0x60   4  u32 0x9003
//   0x64  20  the card file name, NUL-terminated unless it fills the field
// Every other byte is zero.
constexpr std::array<uint8_t, 4> MAGIC = {0, 'V', 'S', 'P'};
constexpr size_t SEED_OFFSET = 0x08;
constexpr size_t SIGNATURE_OFFSET = 0x1C;
constexpr size_t SEED_SIZE = 20;
constexpr size_t TYPE_OFFSET = 0x3C;
constexpr uint32_t PLAYSTATION_TYPE = 1;
constexpr size_t SIZE_OFFSET = 0x40;
constexpr size_t DATA_OFFSET_FIELD = 0x44;
constexpr size_t NAME_OFFSET = 0x64;
constexpr size_t NAME_SIZE = 20;
struct Constant {
  size_t offset;
  uint32_t value;
};
constexpr std::array<Constant, 6> CONSTANTS = {{{0x38, 0x14},
                                                {TYPE_OFFSET, PLAYSTATION_TYPE},
                                                {DATA_OFFSET_FIELD, PSV_HEADER_SIZE},
                                                {0x48, 0x200},
                                                {0x5C, 0x2000},
                                                {0x60, 0x9003}}};
static_assert(NAME_OFFSET + NAME_SIZE <= PSV_HEADER_SIZE);

} // namespace

bool LooksLikePsvSave(std::span<const uint8_t> bytes) {
  return bytes.size() % base::CARD_BLOCK_SIZE == PSV_HEADER_SIZE && bytes.size() > PSV_HEADER_SIZE &&
         std::equal(MAGIC.begin(), MAGIC.end(), bytes.begin());
}

base::Result<ReadSave> ReadPsvSave(std::span<const uint8_t> bytes, const std::string& subject) {
  const std::string_view format = "a PS3 save (.psv)";
  if (bytes.size() < PSV_HEADER_SIZE) {
    return base::Error(base::ErrorCode::Truncated, subject + ": expected " + std::string(format) +
                                                       " with a " + std::to_string(PSV_HEADER_SIZE) +
                                                       "-byte header, found " + std::to_string(bytes.size()) +
                                                       " bytes");
  }
  if (!std::equal(MAGIC.begin(), MAGIC.end(), bytes.begin())) {
    return base::Error(base::ErrorCode::BadFormat, subject + ": expected " + std::string(format) +
                                                       " starting 00 56 53 50 (\"\\0VSP\"), found " +
                                                       DescribeBytes(bytes.first(MAGIC.size())));
  }
  const uint32_t type = base::LoadU32LE(bytes.data() + TYPE_OFFSET);
  if (type != PLAYSTATION_TYPE) {
    return base::Error(base::ErrorCode::Unsupported,
                       subject + ": expected a PlayStation save (type 1 at 0x3C), found type " +
                           std::to_string(type));
  }
  const uint32_t data_offset = base::LoadU32LE(bytes.data() + DATA_OFFSET_FIELD);
  if (data_offset != PSV_HEADER_SIZE) {
    return base::Error(base::ErrorCode::BadFormat,
                       subject + ": expected the blocks at offset 132 (u32 at 0x44), found " +
                           std::to_string(data_offset));
  }
  const auto blocks = bytes.subspan(PSV_HEADER_SIZE);
  if (auto status = CheckSaveBlocks(blocks, subject, format); !status) return status.Failure();
  const uint32_t size = base::LoadU32LE(bytes.data() + SIZE_OFFSET);
  if (size != blocks.size()) {
    return base::Error(base::ErrorCode::BadFormat,
                       subject + ": expected the header's size (" + std::to_string(size) +
                           " bytes at 0x40) to match the " + std::to_string(blocks.size()) +
                           " bytes of blocks after it");
  }
  const auto name_field = bytes.subspan(NAME_OFFSET, NAME_SIZE);
  ReadSave read;
  read.format = SaveFormat::Psv;
  read.save.name.assign(name_field.begin(), std::find(name_field.begin(), name_field.end(), 0));
  read.save.blocks.assign(blocks.begin(), blocks.end());
  if (!SignatureValid(bytes, SEED_OFFSET, SIGNATURE_OFFSET)) {
    read.repairs.push_back(
        "the signature does not match the file; a file written from this save is signed afresh");
  }
  return read;
}

std::vector<uint8_t> WritePsvSave(const SaveFile& save) {
  std::vector<uint8_t> out(PSV_HEADER_SIZE + save.blocks.size(), 0);
  std::copy(MAGIC.begin(), MAGIC.end(), out.begin());
  // The seed the converters write: 00 01 .. 13.
  for (size_t i = 0; i < SEED_SIZE; ++i) out[SEED_OFFSET + i] = static_cast<uint8_t>(i);
  for (const Constant& constant : CONSTANTS) base::StoreU32LE(out.data() + constant.offset, constant.value);
  base::StoreU32LE(out.data() + SIZE_OFFSET, static_cast<uint32_t>(save.blocks.size()));
  // The field holds 20 bytes, a card file name's longest; a longer name is cut.
  std::copy_n(save.name.begin(), std::min(save.name.size(), NAME_SIZE), out.begin() + NAME_OFFSET);
  std::copy(save.blocks.begin(), save.blocks.end(), out.begin() + PSV_HEADER_SIZE);
  Sign(out, SEED_OFFSET, SIGNATURE_OFFSET);
  return out;
}

} // namespace cardfile
