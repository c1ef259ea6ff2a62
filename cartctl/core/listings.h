#pragma once

// What `card list` and `sound list` print: lines for people, or one JSON
// document (names and titles as UTF-8 strings, numbers as numbers).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cardvault/core/card_history.h"
#include "cardvault/core/directory_record.h"

namespace cartctl {

struct SampleEntry {
  uint32_t offset = 0;
  uint32_t bytes = 0;  // its blocks up to and including the end block
  bool has_end = true; // false: sound memory ended first
};

// "  N  NAME  B block(s)  F frame(s)  TITLE" lines, then a total line.
// Control bytes in names and titles show as "\xNN" (ShowControlBytes).
std::string CardListText(std::span<const cardvault::DirectoryRecord> records, uint32_t used_blocks);
// {"slot":S,"used_blocks":U,"free_blocks":F,"saves":[{"number":N,"name":...,
// "blocks":B,"icon_frames":F,"title":...}]}
std::string CardListJson(std::span<const cardvault::DirectoryRecord> records, uint32_t used_blocks,
                         uint8_t slot);

// A card's history, oldest first: "  N  YYYY-MM-DD HH:MM:SS  OPERATION  STATE  SAVES"
// lines (time in UTC; STATE done, failed or pending, then ", undone" for a
// change undo took back), then a line saying what undo and redo would do.
std::string CardHistoryText(const cardvault::HistoryLog& log);
// {"slot":S,"key":K,"position":P,"changes":[{"number":N,"time":"2026-12-16T22:30:01Z",
// "operation":...,"saves":[...],"state":"done","undone":false}]}
std::string CardHistoryJson(const cardvault::HistoryLog& log, uint8_t slot);

// "OFFSET  BYTES bytes" lines (OFFSET as the sound viewer names samples).
std::string SoundListText(std::span<const SampleEntry> samples);
// {"samples":[{"offset":N,"name":"01AC00","bytes":B,"complete":true}]}
std::string SoundListJson(std::span<const SampleEntry> samples);

} // namespace cartctl
