#pragma once

// Identifiers and sizes of cardvault's main window: menu commands, controls
// and timers keep these numbers.

namespace cardvault {

// Menu 102.
inline constexpr unsigned CMD_DOWNLOAD_FILE = 40001;
inline constexpr unsigned CMD_CHANGE_SLOT = 40002;
inline constexpr unsigned CMD_REFRESH = 40003;
inline constexpr unsigned CMD_DOWNLOAD_CARD = 40004;
inline constexpr unsigned CMD_SETTING_PORT = 40005;
inline constexpr unsigned CMD_SHOW_ICON = 40006;
inline constexpr unsigned CMD_KERNEL_ROM = 40007;
inline constexpr unsigned CMD_UPLOAD_CARD = 40008;
inline constexpr unsigned CMD_UPLOAD_FILE = 40009;
inline constexpr unsigned CMD_DOWNLOAD_ICON = 40010;
inline constexpr unsigned CMD_SERIAL_ID = 40011;
inline constexpr unsigned CMD_DELETE_FILE = 40012;
inline constexpr unsigned CMD_AUTO_CHECK = 40013;
inline constexpr unsigned CMD_SET_TIME = 40014;
inline constexpr unsigned CMD_BROWSE_PK = 40015;
inline constexpr unsigned CMD_COPY_OTHER_SLOT = 40016;

// Menu "Edit": the card's history (cardvault/core/card_history.h).
inline constexpr unsigned CMD_UNDO = 40100;
inline constexpr unsigned CMD_REDO = 40101;

// Controls.
inline constexpr int LIST_ID = 1000;
inline constexpr int STATUS_BAR_ID = 2050;

// Timers of the main window.
inline constexpr unsigned POLL_TIMER_ID = 86;
inline constexpr unsigned POLL_TIMER_MS = 1000;

// Longest wait of a command for a poll that holds the link (the screen
// viewer's display read, the card change poll), in milliseconds: a poll is
// one short exchange, over within the link's time-out even when it fails.
// A command still waiting then is given up with a message.
inline constexpr unsigned CLAIM_WAIT_MS = 10000;

// Geometry in pixels.
inline constexpr int LIST_WIDTH = 654;
inline constexpr int LIST_HEIGHT = 276;
inline constexpr int CLIENT_WIDTH = 662;
inline constexpr int CLIENT_HEIGHT_ABOVE_STATUS = 288;
inline constexpr int COLUMN_NAME_WIDTH = 150;
inline constexpr int COLUMN_TITLE_WIDTH = 450;
inline constexpr int COLUMN_SIZE_WIDTH = 50;
inline constexpr int STATUS_PART_EDGES[] = {50, 530, 630};
inline constexpr int PROGRESS_PART = 2;
inline constexpr int PROGRESS_X0 = 530;
inline constexpr int LIST_FONT_POINTS = 9;

// Time-out for leaving the card service as the window closes, in
// milliseconds: long enough for a healthy cartridge, short enough that
// closing never hangs on a dead one.
inline constexpr unsigned CLOSE_TIMEOUT_MS = 1000;

inline constexpr char WINDOW_CLASS_NAME[] = "cardvault";

} // namespace cardvault
