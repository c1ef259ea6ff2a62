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

constexpr unsigned STATUS_BAR_ID = 2;
constexpr int STATUS_PART_RIGHT_EDGES[] = {100, 110};
constexpr int PROGRESS_PART = 0;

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

} // namespace framegrab
