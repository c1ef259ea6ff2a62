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

// Status bar: part 0 (the rate) ends at 60 pixels, part 1 (the progress
// bar while a load runs) at 160; the bar is drawn from x = 60.
inline constexpr int STATUS_RATE_RIGHT = 60;
inline constexpr int STATUS_PROGRESS_RIGHT = 160;
inline constexpr int PROGRESS_X0 = 60;

// Pitch slider.
inline constexpr int SLIDER_PAGE = 5;
inline constexpr unsigned KEY_PITCHES[3] = {1024, 2048, 4096}; // keys 1, 2, 3

// The dialog's client area: 201 x 101 dialog units in its fixed-pitch font
// (2 pixels per horizontal unit, 15/8 per vertical one).
inline constexpr int CLIENT_WIDTH = 402;
inline constexpr int CLIENT_HEIGHT = 190;

} // namespace soundscope
