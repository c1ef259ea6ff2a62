#pragma once

// A serial-rewrite routine for the PocketStation, for tests. Assembled from
// this source (ARMv4, loaded at 0x604, its serial word at 0x600):
//   mov r0,#0x600; ldr r1,[r0]                                serial word
//   mov r2,#0x06000000; ldr r3,[r2,#0x308]; and r3,r3,#0x3F   trim W
//   mov r4,#0x41; str r4,[r2,#0x10]                           ID-sector writes on
//   mov r5,#0x08000000; r6 = 0x55AA; r8 = 0x2A54
//   strh 0xFFAA,[r5,r6]; strh 0xFF55,[r5,r8]; strh 0xFFA0,[r5,r6]
//   strh r1,[r5]; strh r1>>16,[r5,#2]; strh r3,[r5,#8]
//   1024-pass delay loop; wait for bit 2 of [r2,#0x10]; str 0,[r2,#0x10]; bx lr

#include <cstdint>
#include <vector>

namespace cartsim::test {

inline constexpr uint32_t SERIAL_ROUTINE[] = {
    0xe3a00c06, 0xe5901000, 0xe3a02406, 0xe5923308, 0xe203303f, 0xe3a04041, 0xe5824010,
    0xe3a05302, 0xe3a06c55, 0xe38660aa, 0xe3a08c2a, 0xe3888054, 0xe3a07cff, 0xe38770aa,
    0xe18570b6, 0xe3a07cff, 0xe3877055, 0xe18570b8, 0xe3a07cff, 0xe38770a0, 0xe18570b6,
    0xe1c510b0, 0xe1a09821, 0xe1c590b2, 0xe1c530b8, 0xe3a0ab01, 0xe25aa001, 0x1afffffd,
    0xe5924010, 0xe3140004, 0x0afffffc, 0xe3a04000, 0xe5824010, 0xe12fff1e,
};

// Little-endian bytes of ARM instruction words.
inline std::vector<uint8_t> CodeBytes(const uint32_t* words, size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i)
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(words[i] >> (8 * b)));
  return bytes;
}

// The requests a serial rewrite sends, in order: write 128 bytes at 0x600
// (serial word and the routine's first 124 bytes), write 128 at 0x680 (the
// rest, zero-padded), write 4 at 0x104 (entry 0x604), run.
inline std::vector<std::vector<uint8_t>> SerialRewriteRequests(uint32_t serial_word,
                                                               const std::vector<uint8_t>& routine) {
  std::vector<uint8_t> area(256, 0);
  for (int b = 0; b < 4; ++b) area[b] = static_cast<uint8_t>(serial_word >> (8 * b));
  for (size_t i = 0; i < routine.size() && i + 4 < area.size(); ++i) area[4 + i] = routine[i];
  auto write = [](uint32_t address, const uint8_t* data, size_t size) {
    std::vector<uint8_t> r(size == 4 ? 17 : 265, 0);
    r[0] = 0x5C;
    r[1] = 0x01;
    for (int b = 0; b < 4; ++b) r[3 + b] = static_cast<uint8_t>(address >> (8 * b));
    r[7] = static_cast<uint8_t>(size);
    r[8] = 0x06;
    for (size_t i = 0; i < size; ++i) r[9 + i] = data[i];
    return r;
  };
  const uint8_t entry[4] = {0x04, 0x06, 0, 0};
  return {write(0x600, &area[0], 128), write(0x680, &area[128], 128), write(0x104, entry, 4),
          std::vector<uint8_t>{0x5D, 0, 0, 0, 0, 0}};
}

} // namespace cartsim::test
