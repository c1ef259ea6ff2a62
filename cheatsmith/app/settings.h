#pragma once

// The settings of one cheatsmith process: filled from the command line, then
// from the dialog, and kept across the runs that Retry starts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cheatsmith {

// The comment keeps at most this many Shift-JIS bytes (the title field holds
// 64, so nothing that could reach the title is lost).
inline constexpr size_t MAX_COMMENT_BYTES = 127;
// The largest block size the up-down control and the command line give.
inline constexpr uint32_t MAX_CHOSEN_BLOCK_SIZE = 15;

struct Settings {
  // Paths are the file name bytes as the system takes them. They are kept
  // whole, however long: cutting a path would name another file.
  std::string input_path;
  std::string output_path; // empty or "!...": derived from the input path
  std::string icon_path;   // empty or "!...": the default icon
  std::string comment;     // UTF-8 as typed; empty or "!...": the default title
  uint32_t block_size = 1;
  bool nonheader = false;
  bool discompile = false;
  bool readonly = false;
  bool autosize = false;
  bool run_at_once = false; // -g
  bool show_usage = false;  // -?
  bool show_help = false;   // --help: the whole usage on standard output
  // Cheat databases to import (--import, one or more); with find_text set,
  // the one folder to search (--find).
  std::vector<std::string> import_paths;
  std::string import_list_path;            // -o: the code list written; empty: beside the first database
  std::vector<std::string> import_options; // --option: NUMBER or NAME=NUMBER
  std::string find_text;
  bool find = false;
};

} // namespace cheatsmith
