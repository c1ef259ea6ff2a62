/*
 * Keeps the program's wording as constexpr views over string literals, which last for the whole
 * process and need no owner. RunFrontEnd copies USAGE_TEXT into a message box, and main writes
 * HELP_TEXT to standard output by its size. Captions, chooser titles and refusals follow them.
 * Some refusals are whole sentences, while others are openings that end in a colon and a blank and
 * wait for a reason.
 */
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

// --help, on standard output: every switch, the defaults and the exit statuses.
inline constexpr std::string_view HELP_TEXT =
    "Usage : cheatsmith [switches] [infile [outfile [bmpfile [comment]]]]\n"
    "\n"
    "Compiles a cheat code list into a memory card save, or turns a save or bare\n"
    "code data back into a code list.\n"
    "\n"
    "  infile    the code list; with -d the save or code data\n"
    "  outfile   default: infile up to its first '.', then .mxd (.txt with -d)\n"
    "  bmpfile   the save's icon, a 16 x 16 4-bit BMP; default: the built-in icon\n"
    "  comment   the save's title (Shift-JIS); default: the built-in title\n"
    "  '!' in place of outfile, bmpfile or comment keeps its default.\n"
    "\n"
    "Switches (the letter in either case; only '-' starts a switch):\n"
    "  -b n      blocks of the save, 1 to 15 (default 1)\n"
    "  -a        as many blocks as the codes need, up to 15\n"
    "  -h        no header: write bare code data\n"
    "  -r        read only: pack the code data and mark the save read-only\n"
    "  -d        decompile: turn a save or code data back into a code list\n"
    "  -g        run at once, without the dialog (needs no display)\n"
    "  -?        show the short usage in a message box\n"
    "  --help    show this help\n"
    "\n"
    "Importing the emulators' cheat databases (libretro .cht, DuckStation SERIAL.cht;\n"
    "the format is told by content):\n"
    "  --import FILE     convert a database into a code list (repeat for several\n"
    "                    games in one list); the list is then the infile\n"
    "  -o LIST           where the list goes (default: beside the first database, .txt)\n"
    "  --option N        the number for DuckStation option ranges (default: the low\n"
    "                    end); --option NAME=N for one cheat\n"
    "  --import FOLDER --find TEXT\n"
    "                    list the folder's databases whose title, serial or file\n"
    "                    name holds TEXT\n"
    "  Without -g the import writes the list and ends; with -g the list is compiled\n"
    "  at once (cheatsmith --import game.cht -g game.mxd).\n"
    "\n"
    "Without -g a dialog opens with its fields filled from the command line.\n"
    "Reading stops quietly at an unknown switch or a block size outside 1 to 15.\n"
    "The code list syntax is described in the README.\n"
    "\n"
    "Exit status: 0 done, usage shown or dialog cancelled; 1 the run failed and\n"
    "nothing was written; 2 no display for the dialog (use -g).\n";

inline constexpr std::string_view DIALOG_CAPTION_TEXT = "cheatsmith";
inline constexpr std::string_view OK_TEXT = "OK";
inline constexpr std::string_view CANCEL_TEXT = "Cancel";
// One caption serves the browse buttons of the input, output and icon fields; their identifiers in
// dialog_ids.h tell them apart.
inline constexpr std::string_view BROWSE_TEXT = "..";
inline constexpr std::string_view IN_LABEL_TEXT = "in:";
inline constexpr std::string_view OUT_LABEL_TEXT = "out:";
// The field takes 1 to 15, the same range that -b accepts on the command line.
inline constexpr std::string_view BLOCK_SIZE_LABEL_TEXT = "blocksize:";
// The field takes Unicode but the save title is Shift-JIS, so text can be typed here that
// CommentToShiftJis turns down.
inline constexpr std::string_view COMMENT_LABEL_TEXT = "comment:";
inline constexpr std::string_view ICON_LABEL_TEXT = "icon:";
// The four check box captions stand for the settings that -h, -d, -r and -a turn on.
inline constexpr std::string_view NONHEADER_TEXT = "nonheader";
inline constexpr std::string_view DISCOMPILE_TEXT = "discompile";
inline constexpr std::string_view READONLY_TEXT = "readonly";
// On the command line -a also raises the block size to its maximum, which a later -b can lower
// again.
inline constexpr std::string_view AUTOSIZE_TEXT = "autosize";
inline constexpr std::string_view IMPORT_TEXT = "Import...";
inline constexpr std::string_view IMPORT_TITLE = "Import cheat database";
// The full-width letters are part of the name: the same name typed with ASCII letters is a
// different string.
inline constexpr std::string_view DIALOG_FONT_NAME = "ＭＳ Ｐゴシック";

// File chooser titles. The icon chooser is named after the usage line's
// <bmpfile>.
inline constexpr std::string_view INFILE_TITLE = "Infile";
inline constexpr std::string_view OUTFILE_TITLE = "Outfile";
inline constexpr std::string_view BMPFILE_TITLE = "Bmpfile";

// Refusals this program adds.
inline constexpr std::string_view COMMENT_NOT_SHIFT_JIS_TEXT =
    "The comment holds a character that has no Shift-JIS form; the save title could not show it.";
// The command line reader does not refuse this pair: "-h -r" simply sets both flags, so the
// conflict is left for a later step to report.
inline constexpr std::string_view READONLY_NONHEADER_TEXT =
    "readonly and nonheader cannot be used together: bare code data has no header to mark it as packed.";
// The figure is plain text and follows no constant, so a changed limit needs a changed sentence.
inline constexpr std::string_view INPUT_TOO_LARGE_TEXT = "The input file is larger than 64 MiB.";
// The two can coincide without an output being named: by the default in HELP_TEXT, "save.txt" with
// -d gives "save.txt" again.
inline constexpr std::string_view OUTPUT_IS_INPUT_TEXT =
    "The output file is the input file; choose another name for the output.";
// Followed by the reason (a pipe, a device or a folder is not read).
inline constexpr std::string_view INPUT_NOT_READ_TEXT = "The input file cannot be read: ";
// This concerns -d runs. The size is written out here as well and has to agree with the output
// area's real size.
inline constexpr std::string_view TEXT_TOO_LARGE_TEXT =
    "The decompiled text would be larger than the 1 MiB output area.";
// The closing blank separates the reason appended to it, as in INPUT_NOT_READ_TEXT.
inline constexpr std::string_view WRITE_FAILED_TEXT = "The output file could not be written: ";
// Before each warning on standard error: "cheatsmith: codes.txt: line 3: ...".
inline constexpr std::string_view WARNING_PREFIX_TEXT = "cheatsmith: ";
// It points to -g because run_at_once makes RunFrontEnd skip ShowDialog; otherwise the outcome
// kNoDisplay ends the process with status 2.
inline constexpr std::string_view NO_DISPLAY_TEXT =
    "No display is available for the dialog; use -g to run without it.";

} // namespace cheatsmith
