#include "base/bmp.h"

#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_io.h"
#include "base/tests/bmp_writer.h"

namespace {

using base::BmpRowOrder;
using base::ErrorCode;
using Bytes = std::vector<uint8_t>;

struct Fields : base::test::BmpFields {
  uint32_t palette_entries = 0;
};

// A BMP file: `palette_entries` colours (entry k: blue k, green 2k, red 3k,
// and 0xEE in the byte no reader may take as colour), then the pixel rows
// (all 0xAB), padded to 4 bytes.
Bytes MakeFile(const Fields& f) {
  std::vector<uint32_t> palette;
  for (uint32_t k = 0; k < f.palette_entries; ++k)
    palette.push_back(0xEE000000u | (3 * k) << 16 | (2 * k) << 8 | k);
  const uint32_t rows = static_cast<uint32_t>(f.height < 0 ? -f.height : f.height);
  const uint32_t stride = ((static_cast<uint32_t>(f.width) * f.bits + 31) / 32) * 4;
  return base::test::MakeBmpFile(f, palette, Bytes(size_t{stride} * rows, 0xAB));
}

// Fields of a 3 x 2 24-bit picture, changed by `change`.
Fields With(void (*change)(Fields&) = nullptr) {
  Fields f;
  f.width = 3;
  f.height = 2;
  f.bits = 24;
  if (change) change(f);
  return f;
}

TEST(Bmp, ReadsTheLayoutOfGoodFiles) {
  const auto top_down = base::ReadBmpFile(MakeFile(With([](Fields& f) { f.height = -2; })));
  ASSERT_TRUE(top_down) << top_down.Failure().Message();
  EXPECT_EQ(top_down->width, 3);
  EXPECT_EQ(top_down->rows, 2u);
  EXPECT_EQ(top_down->row_order, BmpRowOrder::TopDown);
  EXPECT_EQ(top_down->bit_count, 24);
  EXPECT_EQ(top_down->pixel_offset, 54u);
  EXPECT_EQ(top_down->Stride(), 12u) << "9 bytes of pixels padded to 12";
  EXPECT_TRUE(top_down->palette.empty());

  // 4 bits with a 108-byte info header and 3 colours used of 16.
  const auto four = base::ReadBmpFile(MakeFile(With([](Fields& f) {
    f.width = 16;
    f.height = 16;
    f.bits = 4;
    f.info_size = 108;
    f.colours_used = 3;
    f.palette_entries = 3;
  })));
  ASSERT_TRUE(four) << four.Failure().Message();
  EXPECT_EQ(four->row_order, BmpRowOrder::BottomUp);
  EXPECT_EQ(four->pixel_offset, 14u + 108 + 12);
  EXPECT_EQ(four->palette, (std::vector<uint32_t>{0x000000, 0x030201, 0x060402}));

  // Colours used 0 means all of them; more than 2^bits is cut to 2^bits.
  EXPECT_EQ(base::ReadBmpFile(MakeFile(With([](Fields& f) {
              f.bits = 1;
              f.palette_entries = 2;
            })))->palette.size(),
            2u);
  EXPECT_EQ(base::ReadBmpFile(MakeFile(With([](Fields& f) {
              f.bits = 1;
              f.colours_used = 9;
              f.palette_entries = 2;
            })))->palette.size(),
            2u);

  // The info header alone: no file header, no pixel rows needed.
  const Bytes file = MakeFile(With([](Fields& f) {
    f.bits = 8;
    f.palette_entries = 256;
  }));
  const auto info = base::ReadBmpInfo(std::span(file).subspan(14, 40 + 4 * 256));
  ASSERT_TRUE(info) << info.Failure().Message();
  EXPECT_EQ(info->palette.size(), 256u);
  EXPECT_EQ(info->pixel_offset, 0u);
}

TEST(Bmp, RefusesDamagedAndTruncatedFiles) {
  auto with = [](std::function<void(Bytes&)> damage, Fields fields = With()) {
    Bytes file = MakeFile(fields);
    damage(file);
    return file;
  };
  struct Row {
    const char* name;
    Bytes file;
    ErrorCode code;
  };
  const Row ROWS[] = {
      {"empty", {}, ErrorCode::BadFormat},
      {"not BM", with([](Bytes& f) { f[1] = 'A'; }), ErrorCode::BadFormat},
      {"file header only", with([](Bytes& f) { f.resize(14); }), ErrorCode::Truncated},
      {"info header cut", with([](Bytes& f) { f.resize(53); }), ErrorCode::Truncated},
      {"info size 36", MakeFile(With([](Fields& f) { f.info_size = 36; })), ErrorCode::BadFormat},
      {"info size past the end", with([](Bytes& f) { base::StoreU32LE(&f[14], 4000); }),
       ErrorCode::Truncated},
      {"two planes", MakeFile(With([](Fields& f) { f.planes = 2; })), ErrorCode::Unsupported},
      {"width 0", MakeFile(With([](Fields& f) { f.width = 0; })), ErrorCode::BadFormat},
      {"width negative", with([](Bytes& f) { base::StoreU32LE(&f[18], 0xFFFFFFFD); }), ErrorCode::BadFormat},
      {"height 0", with([](Bytes& f) { base::StoreU32LE(&f[22], 0); }), ErrorCode::BadFormat},
      {"height INT32_MIN", with([](Bytes& f) { base::StoreU32LE(&f[22], 0x80000000u); }),
       ErrorCode::BadFormat},
      {"2 bits", with([](Bytes& f) { base::StoreU16LE(&f[28], 2); }), ErrorCode::Unsupported},
      {"bit count 0x104", with([](Bytes& f) { base::StoreU16LE(&f[28], 0x104); }), ErrorCode::Unsupported},
      {"palette cut", with([](Bytes& f) { f.resize(14 + 40 + 4 * 255 + 3); }, With([](Fields& f) {
                             f.bits = 8;
                             f.palette_entries = 256;
                           })),
       ErrorCode::Truncated},
      {"pixel rows cut", with([](Bytes& f) { f.pop_back(); }), ErrorCode::Truncated},
      {"pixel offset past the end", with([](Bytes& f) { base::StoreU32LE(&f[10], 0xFFFFFFF0u); }),
       ErrorCode::Truncated},
      {"rows too many for any file", with([](Bytes& f) { base::StoreU32LE(&f[22], 0x7FFFFFFF); }),
       ErrorCode::Truncated},
      {"width too wide for any file", with([](Bytes& f) { base::StoreU32LE(&f[18], 0x7FFFFFFF); }),
       ErrorCode::Truncated},
  };
  for (const Row& row : ROWS) {
    const auto layout = base::ReadBmpFile(row.file);
    ASSERT_FALSE(layout) << row.name;
    EXPECT_EQ(layout.Failure().Code(), row.code) << row.name << ": " << layout.Failure().Message();
    EXPECT_FALSE(layout.Failure().Message().empty()) << row.name;
  }
  const Bytes good = MakeFile(With([](Fields& f) {
    f.bits = 4;
    f.palette_entries = 16;
  }));
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_FALSE(base::ReadBmpFile(std::span(good).first(size))) << "cut to " << size;
  const Bytes full = MakeFile(With([](Fields& f) {
    f.bits = 8;
    f.palette_entries = 256;
  }));
  EXPECT_EQ(base::ReadBmpInfo(std::span(full).subspan(14, 40 + 4 * 255)).Failure().Message(),
            "palette has 255 of 256 colours")
      << "the message says what was expected and what was found";
}

} // namespace
