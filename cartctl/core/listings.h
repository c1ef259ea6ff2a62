#pragma once

// What `card list` and `sound list` print: lines for people, or one JSON
// document (names and titles as UTF-8 strings, numbers as numbers).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cardvault/core/directory_record.h"

namespace cartctl {

// A deleted save still on the card, as `card list --deleted` shows it.
struct DeletedEntry {
  std::string name;  // as its first directory frame keeps it
  std::string title; // Shift-JIS bytes from its header, up to the NUL
  uint32_t blocks = 0;
  uint32_t icon_frames = 1;
  std::string obstacle; // why it cannot be restored; empty when it can
};

struct SampleEntry {
  uint32_t offset = 0;
  uint32_t bytes = 0;  // its blocks up to and including the end block
  bool has_end = true; // false: sound memory ended first
};

// "  N  NAME  B block(s)  F frame(s)  TITLE" lines, then a total line.
// Control bytes in names and titles show as "\xNN" (ShowControlBytes).
// With `deleted`, their lines follow: "dN  NAME  B block(s)  F frame(s)  TITLE"
// and "(deleted)" or "(deleted, cannot be restored: WHY)".
std::string CardListText(std::span<const cardvault::DirectoryRecord> records, uint32_t used_blocks,
                         std::span<const DeletedEntry> deleted = {});
// {"slot":S,"used_blocks":U,"free_blocks":F,"saves":[{"number":N,"name":...,
// "blocks":B,"icon_frames":F,"title":...}]}; deleted saves follow in "saves"
// with their own numbers, "deleted":true, "restorable" and, when not,
// "obstacle".
std::string CardListJson(std::span<const cardvault::DirectoryRecord> records, uint32_t used_blocks,
                         uint8_t slot, std::span<const DeletedEntry> deleted = {});

// "OFFSET  BYTES bytes" lines (OFFSET as the sound viewer names samples).
std::string SoundListText(std::span<const SampleEntry> samples);
// {"samples":[{"offset":N,"name":"01AC00","bytes":B,"complete":true}]}
std::string SoundListJson(std::span<const SampleEntry> samples);

} // namespace cartctl
