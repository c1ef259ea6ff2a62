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
// Deleted saves, rename, format, properties and icon sizes.
inline constexpr unsigned CMD_SHOW_DELETED = 40140;
inline constexpr unsigned CMD_RESTORE_SAVE = 40141;
inline constexpr unsigned CMD_RENAME = 40142;
inline constexpr unsigned CMD_FORMAT_CARD = 40143;
inline constexpr unsigned CMD_PROPERTIES = 40144;
inline constexpr unsigned CMD_ICON_1X = 40145;
inline constexpr unsigned CMD_ICON_2X = 40146;
inline constexpr unsigned CMD_ICON_3X = 40147;

// The File menu (before "Command") and the Option menu's own items.
inline constexpr unsigned CMD_OPEN_CARD_FILE = 40120;
inline constexpr unsigned CMD_NEW_CARD_FILE = 40121;
inline constexpr unsigned CMD_CLOSE = 40122;
inline constexpr unsigned CMD_SIDE_BY_SIDE = 40123;
// Option > Save Format: .mcs, .psv, .srm, the 54-byte save file.
inline constexpr unsigned CMD_SAVE_FORMAT_FIRST = 40124;
inline constexpr unsigned CMD_SAVE_FORMAT_LAST = 40127;
// The recent card files, newest first (MAX_RECENT_CARD_FILES of them).
inline constexpr unsigned CMD_RECENT_FIRST = 40130;

// The menu bar's menus: File, Edit, Command (also the list's popup), Option.
inline constexpr int COMMAND_MENU_INDEX = 2;

// Menu "Edit": the card's history (cardvault/core/card_history.h).
inline constexpr unsigned CMD_UNDO = 40100;
inline constexpr unsigned CMD_REDO = 40101;

// Controls.
inline constexpr int LIST_ID = 1000;
inline constexpr int STATUS_BAR_ID = 2050;
inline constexpr int BLOCKS_LABEL_ID = 1140; // used and free blocks, in the status bar
inline constexpr int RENAME_DIALOG_ID = 1141;
inline constexpr int RENAME_EDIT_ID = 1142;
inline constexpr int PROPERTIES_DIALOG_ID = 1143;
inline constexpr int PROPERTIES_ICON_ID = 1144;
inline constexpr int PROPERTIES_TEXT_ID = 1145;
inline constexpr int PROPERTIES_BYTES_ID = 1146;

// Timers of the main window.
inline constexpr unsigned POLL_TIMER_ID = 86;
inline constexpr unsigned POLL_TIMER_MS = 1000;
inline constexpr unsigned ICON_TIMER_ID = 1147;       // a pane's icon animation
inline constexpr unsigned PROPERTIES_TIMER_ID = 1148; // the Properties icon's animation
// The next try of reading the animated icons' other frames while the link
// was busy, and its period in milliseconds.
inline constexpr unsigned MORE_FRAMES_TIMER_ID = 1160;
inline constexpr unsigned MORE_FRAMES_RETRY_MS = 50;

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
inline constexpr int COLUMN_PRODUCT_WIDTH = 100;
inline constexpr int COLUMN_REGION_WIDTH = 70;
inline constexpr int STATUS_PART_EDGES[] = {50, 530, 630};
inline constexpr int PROGRESS_PART = 2;
inline constexpr int PROGRESS_X0 = 530;
inline constexpr int LIST_FONT_POINTS = 9;
// Between the two panes of the side-by-side view.
inline constexpr int PANE_GAP = 6;

// Time-out for leaving the card service as the window closes, in
// milliseconds: long enough for a healthy cartridge, short enough that
// closing never hangs on a dead one.
inline constexpr unsigned CLOSE_TIMEOUT_MS = 1000;

inline constexpr char WINDOW_CLASS_NAME[] = "cardvault";

} // namespace cardvault
