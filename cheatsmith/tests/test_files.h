#pragma once

// Files for the program's tests: a scratch folder per test, whole-file
// helpers, a small code list and a 16 x 16 4-bit BMP built in code.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace cheatsmith::test {

using Bytes = std::vector<uint8_t>;

// One game, a master code and two codes, one of them off.
inline constexpr std::string_view CODE_LIST = "\"Demo Game\"\r\n"
                                              "\"master code\"\r\n"
                                              "80012345-1234\r\n"
                                              "\"Lives\"\r\n"
                                              "800ABCDE-0063\r\n"
                                              "\"Money\" .off\r\n"
                                              "8001F000-FFFF\r\n"
                                              ".end\r\n"
                                              "\r\n";

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A 16 x 16, 4 bits per pixel, bottom-up BMP: palette entry k is grey k x 16,
// pixel (x, y) has index (x + y) & 15.
inline Bytes IconBmp() {
  Bytes bmp(14 + 40 + 64 + 128, 0);
  auto u16 = [&](size_t at, uint16_t v) {
    bmp[at] = static_cast<uint8_t>(v);
    bmp[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto u32 = [&](size_t at, uint32_t v) {
    u16(at, static_cast<uint16_t>(v));
    u16(at + 2, static_cast<uint16_t>(v >> 16));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  u32(2, static_cast<uint32_t>(bmp.size()));
  u32(10, 14 + 40 + 64);
  u32(14, 40);
  u32(18, 16);
  u32(22, 16);
  u16(26, 1);
  u16(28, 4);
  for (size_t k = 0; k < 16; ++k)
    bmp[54 + 4 * k] = bmp[55 + 4 * k] = bmp[56 + 4 * k] = static_cast<uint8_t>(k * 16);
  for (size_t y = 0; y < 16; ++y) {
    for (size_t x = 0; x < 16; x += 2) {
      const auto left = static_cast<uint8_t>((x + y) & 15), right = static_cast<uint8_t>((x + 1 + y) & 15);
      bmp[118 + (15 - y) * 8 + x / 2] = static_cast<uint8_t>(left << 4 | right);
    }
  }
  return bmp;
}

// A fresh folder for the running test, removed afterwards.
class ScratchFolder : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::filesystem::temp_directory_path() /
            ("cheatsmith_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::string Path(std::string_view name) const { return (m_dir / name).string(); }
  // The folder's file names, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path m_dir;
};

} // namespace cheatsmith::test
