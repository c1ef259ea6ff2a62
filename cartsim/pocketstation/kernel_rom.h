#pragma once

// The simulated PocketStation's kernel ROM: 16384 bytes mapped at
// 0x04000000, made up here so that a dump has content to check.
//
// Layout: eight ARM exception vectors at 0x00 that branch to a halt loop at
// 0x20, an identification text at 0x24, and from 0x80 on bytes from a fixed
// pseudo-random sequence. The same bytes on every run.

#include <array>
#include <cstddef>
#include <cstdint>

namespace cartsim {

inline constexpr uint32_t KERNEL_ROM_BASE = 0x04000000;
inline constexpr size_t KERNEL_ROM_SIZE = 16384;
inline constexpr char KERNEL_ROM_ID[] = "cartsim pocket kernel (synthetic)";

std::array<uint8_t, KERNEL_ROM_SIZE> MakeKernelRom();

} // namespace cartsim
