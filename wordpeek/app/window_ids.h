#pragma once

// Identifiers of wordpeek's window, controls and menu commands.

namespace wordpeek {

constexpr unsigned LIST_BOX_ID = 500;
constexpr unsigned ICON_ID = 500;
constexpr unsigned MENU_ID = 600;

constexpr unsigned CMD_SAVE = 1900;
constexpr unsigned CMD_CLOSE = 1901;
constexpr unsigned CMD_COPY = 1902;

constexpr const char* WINDOW_CLASS_NAME = "WORDPEEK_Class";

// Outer window size, and the list box's fixed place in the client area.
constexpr int WINDOW_WIDTH = 400;
constexpr int WINDOW_HEIGHT = 216;
constexpr int LIST_WIDTH = 388;
constexpr int LIST_HEIGHT = 168;

} // namespace wordpeek
