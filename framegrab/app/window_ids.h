#pragma once

// Identifiers and fixed sizes of framegrab's window, menu and Manual Snap
// dialog.

namespace framegrab {

constexpr const char* WINDOW_CLASS_NAME = "FrameGrab";
constexpr const char* WINDOW_TITLE = "FrameGrab";

constexpr unsigned MENU_ID = 103;
constexpr unsigned CMD_AUTOSNAP = 40001;
constexpr unsigned CMD_MANUAL_SNAP = 40002;
constexpr unsigned CMD_SETTING_PORT = 40003;
constexpr unsigned CMD_SAVE_BMP = 40004;

// The frame buffer viewer's commands.
constexpr unsigned CMD_VIEW_15 = 40300;
constexpr unsigned CMD_VIEW_24 = 40301;
constexpr unsigned CMD_VIEW_8 = 40302;
constexpr unsigned CMD_VIEW_4 = 40303;
constexpr unsigned CMD_CHOOSE_PALETTE = 40304;
constexpr unsigned CMD_MARK_SEMI_TRANSPARENT = 40305;
constexpr unsigned CMD_ZOOM_IN = 40306;
constexpr unsigned CMD_ZOOM_OUT = 40307;
constexpr unsigned CMD_ZOOM_FIT = 40308;
constexpr unsigned CMD_ZOOM_1 = 40309; // 40309 to 40316: 1x to 8x
constexpr unsigned CMD_SNAP_SELECTION = 40317;
constexpr unsigned CMD_SAVE_SELECTION = 40318;
constexpr unsigned CMD_OPEN_FILE = 40319;
constexpr unsigned CMD_EMULATOR = 40320;
constexpr unsigned CMD_REFRESH = 40321;
constexpr unsigned CMD_FIRST_IMAGE = 40330; // 40330 to 40339: the opened images, in order
constexpr unsigned MAX_LISTED_IMAGES = 10;

constexpr unsigned STATUS_BAR_ID = 2;
constexpr int STATUS_PART_RIGHT_EDGES[] = {100, 110, -1};
constexpr int PROGRESS_PART = 0;
// The frame buffer position and word under the mouse; otherwise what was
// snapped or opened last.
constexpr int POSITION_PART = 2;

// The client area is never smaller than the picture before the first snap.
constexpr int MIN_CLIENT_WIDTH = 256;
constexpr int MIN_CLIENT_HEIGHT = 240;

// Manual Snap dialog (102).
constexpr unsigned MANUAL_DIALOG_ID = 102;
constexpr unsigned ID_OK = 1;
constexpr unsigned ID_BACK = 2;
constexpr unsigned ID_BOX_24BIT = 1001;
constexpr unsigned ID_EDIT_X = 1002;
constexpr unsigned ID_EDIT_Y = 1004;
constexpr unsigned ID_EDIT_W = 1005;
constexpr unsigned ID_EDIT_H = 1006;
constexpr unsigned ID_FILL_AREA = 1300; // fills in the displayed area or the selection

// Palette dialog.
constexpr unsigned PALETTE_DIALOG_ID = 1310;
constexpr unsigned ID_PALETTE_X = 1311;
constexpr unsigned ID_PALETTE_Y = 1312;

// Frame Buffer from Emulator dialog.
constexpr unsigned EMULATOR_DIALOG_ID = 1320;
constexpr unsigned ID_EMULATOR_URL = 1321;
constexpr unsigned ID_EMULATOR_INTERVAL = 1322;

} // namespace framegrab
