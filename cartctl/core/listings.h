#pragma once

// What `card list` and `sound list` print: lines for people, or one JSON
// document (names and titles as UTF-8 strings, numbers as numbers).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cardvault/core/card_history.h"
#include "cardvault/core/directory_record.h"
#include "soundscope/core/found_sample.h"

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

// What `sound scan` prints. Lines: "OFFSET  B blocks  N bytes  LOOP  RATE
// SOURCE" with OFFSET in hex (eight digits at least: files are large), LOOP
// "loop A-B" in decoded values or "no loop", RATE "44100 Hz" or "- Hz" when
// the file gives none, then a total line.
std::string ScanListText(std::span<const soundscope::FoundSample> samples);
// {"samples":[{"offset":N,"blocks":B,"bytes":N,"complete":true,
// "loop_start":V|null,"loop_end":V|null,"rate":R|null,"source":"file"}]}
// (offset in bytes, decimal; loop in decoded values).
std::string ScanListJson(std::span<const soundscope::FoundSample> samples);

} // namespace cartctl
