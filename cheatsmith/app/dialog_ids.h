#pragma once

// Identifiers of the cheatsmith dialog (dialog 101) and its controls. Each
// control's objectName is its identifier in decimal, so tests find it by
// number.

namespace cheatsmith {

inline constexpr int DIALOG_ID = 101;

inline constexpr int IDC_OK = 1;
inline constexpr int IDC_CANCEL = 2;
inline constexpr int IDC_BLOCK_SPIN = 1000;
inline constexpr int IDC_INPUT = 1001;
inline constexpr int IDC_INPUT_BROWSE = 1002;
inline constexpr int IDC_OUTPUT = 1003;
inline constexpr int IDC_OUTPUT_BROWSE = 1004;
inline constexpr int IDC_COMMENT = 1005;
inline constexpr int IDC_BLOCK_SIZE = 1006;
inline constexpr int IDC_ICON_BROWSE = 1007;
inline constexpr int IDC_NONHEADER = 1008;
inline constexpr int IDC_DISCOMPILE = 1009;
inline constexpr int IDC_READONLY = 1010;
inline constexpr int IDC_ICON = 1011;
inline constexpr int IDC_AUTOSIZE = 1013;
// "Import...": a cheat database converted into the code list of field 1001.
inline constexpr int IDC_IMPORT = 1014;

// The dialog's result: OK runs, Cancel (or closing it) ends the program.
inline constexpr int DIALOG_RESULT_RUN = 0;
inline constexpr int DIALOG_RESULT_END = 1;

} // namespace cheatsmith
