#pragma once

// The texts the cheatsmith program shows besides those of its core
// (cheatsmith/core/messages.h), byte for byte, UTF-8.

#include <string_view>

namespace cheatsmith {

// Five lines, each ended by CR LF; the last three begin with 11 blanks.
inline constexpr std::string_view USAGE_TEXT = "Usage : cheatsmith <infile> <outfile> <bmpfile> <comment>\r\n"
                                               "Switch : -b<blocksize>\r\n"
                                               "           -h no header\r\n"
                                               "           -d discompile\r\n"
                                               "           -r read only\r\n";

inline constexpr std::string_view DIALOG_CAPTION_TEXT = "cheatsmith";
inline constexpr std::string_view OK_TEXT = "OK";
inline constexpr std::string_view CANCEL_TEXT = "Cancel";
inline constexpr std::string_view BROWSE_TEXT = "..";
inline constexpr std::string_view IN_LABEL_TEXT = "in:";
inline constexpr std::string_view OUT_LABEL_TEXT = "out:";
inline constexpr std::string_view BLOCK_SIZE_LABEL_TEXT = "blocksize:";
inline constexpr std::string_view COMMENT_LABEL_TEXT = "comment:";
inline constexpr std::string_view ICON_LABEL_TEXT = "icon:";
inline constexpr std::string_view NONHEADER_TEXT = "nonheader";
inline constexpr std::string_view DISCOMPILE_TEXT = "discompile";
inline constexpr std::string_view READONLY_TEXT = "readonly";
inline constexpr std::string_view AUTOSIZE_TEXT = "autosize";
inline constexpr std::string_view DIALOG_FONT_NAME = "ＭＳ Ｐゴシック";

// File chooser titles. The icon chooser is named after the usage line's
// <bmpfile>.
inline constexpr std::string_view INFILE_TITLE = "Infile";
inline constexpr std::string_view OUTFILE_TITLE = "Outfile";
inline constexpr std::string_view BMPFILE_TITLE = "Bmpfile";

// Refusals this program adds.
inline constexpr std::string_view COMMENT_NOT_SHIFT_JIS_TEXT =
    "The comment holds a character that has no Shift-JIS form; the save title could not show it.";
inline constexpr std::string_view READONLY_NONHEADER_TEXT =
    "readonly and nonheader cannot be used together: bare code data has no header to mark it as packed.";
inline constexpr std::string_view INPUT_TOO_LARGE_TEXT = "The input file is larger than 64 MiB.";
inline constexpr std::string_view OUTPUT_IS_INPUT_TEXT =
    "The output file is the input file; choose another name for the output.";
// Followed by the reason (a pipe, a device or a folder is not read).
inline constexpr std::string_view INPUT_NOT_READ_TEXT = "The input file cannot be read: ";
inline constexpr std::string_view TEXT_TOO_LARGE_TEXT =
    "The decompiled text would be larger than the 1 MiB output area.";
inline constexpr std::string_view WRITE_FAILED_TEXT = "The output file could not be written: ";
inline constexpr std::string_view NO_DISPLAY_TEXT =
    "No display is available for the dialog; use -g to run without it.";

} // namespace cheatsmith
