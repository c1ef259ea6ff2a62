/*
 * Holds the user-visible texts as compile-time constants, so wording is changed in one place. Some
 * are whole texts, others are pieces to be joined with a name, a count or another piece. Each view
 * covers a string literal, which lasts for the whole program.
 */
#pragma once

// soundscope's texts, byte for byte as the program shows them.

#include <string_view>

namespace soundscope::messages {

inline constexpr std::string_view CAPTION = "soundscope version 0.01";
inline constexpr std::string_view WINDOW_TITLE = "soundscope";

// The wording is kept as it stands, grammar included, because these texts are fixed byte for byte.
inline constexpr std::string_view OLD_FIRMWARE = "This command only use marvex version 0.35 or later.";
inline constexpr std::string_view SERVICE_REFUSED = "This command only use runtime par-hook.";

// Menu items.
inline constexpr std::string_view MENU_COMMAND = "Command";
inline constexpr std::string_view MENU_OPTION = "Option";
inline constexpr std::string_view SAVE_WAV = "Save to Wav File";
inline constexpr std::string_view SAVE_VAG = "Save to Vag File";
inline constexpr std::string_view SAVE_SBD = "Save to Sbd";
inline constexpr std::string_view SAVE_ALL = "Save All Samples";
inline constexpr std::string_view LOAD_SBD = "Load from Sbd";
inline constexpr std::string_view LOAD_PS = "Load from PS";
inline constexpr std::string_view IGNORE_LOOP = "Ignore Loop Flag";
inline constexpr std::string_view SETTING_PORT = "Setting Port";

// File chooser titles.
inline constexpr std::string_view TITLE_SAVE_WAV = "Save from PlayBuffer to Wav-file";
// Capitals and hyphens differ between these titles and from the menu items above; they are part of
// the fixed texts, so do not even them out.
inline constexpr std::string_view TITLE_SAVE_VAG = "Save from selected one to Vag-File";
inline constexpr std::string_view TITLE_SAVE_SBD = "Save from SBD-Buffer to file";
inline constexpr std::string_view TITLE_LOAD_SBD = "Load from File to SBD-Buffer";
inline constexpr std::string_view TITLE_SAVE_ALL = "Save All Samples to Folder";

// Reports of this program's own (not in the fixed texts above).
inline constexpr std::string_view SAVE_FAILED = "Could not save ";
// The trailing space is part of the text: whatever is joined on follows directly.
inline constexpr std::string_view LOAD_FAILED = "Could not load ";
inline constexpr std::string_view NO_RATE =
    "The pitch is 0 (0Hz): a WAV file needs a rate above 0. Move the pitch slider and save again.";
inline constexpr std::string_view REPLACE_FILES = "Replace the files of these samples already in ";
// Opens with a space because the count goes in front, and ends with one for the place that
// follows.
inline constexpr std::string_view SAVED_ALL = " samples saved to ";

// Scanning files, headers, the state of playback.
inline constexpr std::string_view OPEN_FILE = "Open File...";
// The three dots are part of the menu text; the matching chooser titles below go without them.
inline constexpr std::string_view SAVE_VAG_HEADER = "Save as VAG with header...";
inline constexpr std::string_view SAVE_ALL_HEADER = "Save All Samples as VAG with header...";
inline constexpr std::string_view TITLE_OPEN_FILE = "Open a file to scan for samples";
inline constexpr std::string_view TITLE_SAVE_VAG_HEADER = "Save selected one as VAG with header";
inline constexpr std::string_view OPEN_FAILED = "Could not open ";
inline constexpr std::string_view SCANNING = "Scanning ";
// Closes the text that the piece above opens, with the name between the two.
inline constexpr std::string_view SCANNING_END = " (Esc cancels)";
inline constexpr std::string_view SCAN_CANCELLED = "Scan cancelled; the list is as it was";
inline constexpr std::string_view NO_SAMPLES_IN = "No samples found in ";
// Spaced at both ends, to stand between a count and a name; the text above covers the case of none
// and takes no count.
inline constexpr std::string_view SAMPLES_IN = " samples in ";
inline constexpr std::string_view PLAYING = "Playing ";
// Goes between what is played and the rate, so it too needs both spaces.
inline constexpr std::string_view PLAYING_AT = " at ";
inline constexpr std::string_view STOPPED = "Stopped";
inline constexpr std::string_view NO_SOUND_DEVICE = "No sound device: nothing can be heard";

} // namespace soundscope::messages
