#pragma once

// soundscope's window, control, menu and timer identifiers.

namespace soundscope {

inline constexpr unsigned DIALOG_ID = 101;
inline constexpr unsigned MENU_ID = 105;
inline constexpr unsigned LIST_ID = 1000;
inline constexpr unsigned SLIDER_ID = 1001;
inline constexpr unsigned STATUS_BAR_ID = 2050;

// Menu commands.
inline constexpr unsigned CMD_SAVE_WAV = 40003;
inline constexpr unsigned CMD_SETTING_PORT = 40004;
inline constexpr unsigned CMD_SAVE_VAG = 40005;
inline constexpr unsigned CMD_LOAD_SBD = 40006;
inline constexpr unsigned CMD_LOAD_PS = 40007;
inline constexpr unsigned CMD_IGNORE_LOOP = 40008;
inline constexpr unsigned CMD_SAVE_SBD = 40009;
inline constexpr unsigned CMD_SAVE_ALL = 40010;
inline constexpr unsigned CMD_OPEN_FILE = 40200;
inline constexpr unsigned CMD_SAVE_VAG_HEADER = 40201;
inline constexpr unsigned CMD_SAVE_ALL_HEADER = 40202;

// The waveform under the list.
inline constexpr unsigned WAVEFORM_ID = 1200;

// Status bar: part 0 (the rate) ends at 60 pixels, part 1 (the progress
// bar while a load or a scan runs) at 160; the bar is drawn from x = 60.
// Part 2, to the right edge, says what happens: playing, no sound device,
// scanning, what a scan found.
inline constexpr int STATUS_RATE_RIGHT = 60;
inline constexpr int STATUS_PROGRESS_RIGHT = 160;
inline constexpr int STATUS_NOTE_PART = 2;
inline constexpr int PROGRESS_X0 = 60;

// The play position on the waveform is moved this often while a sample plays.
inline constexpr int POSITION_TICK_MS = 40;

// Pitch slider.
inline constexpr int SLIDER_PAGE = 5;
inline constexpr unsigned KEY_PITCHES[3] = {1024, 2048, 4096}; // keys 1, 2, 3

// The client area: the slider on top, the list with its columns, the
// waveform under it, the status bar at the bottom (pixels).
inline constexpr int CLIENT_WIDTH = 640;
inline constexpr int CLIENT_HEIGHT = 420;
inline constexpr int LIST_TOP = 37;
inline constexpr int LIST_HEIGHT = 220;
inline constexpr int WAVEFORM_HEIGHT = 130;

} // namespace soundscope
