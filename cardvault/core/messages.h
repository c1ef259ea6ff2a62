#pragma once

// The texts cardvault shows, byte for byte.

#include <string_view>

namespace cardvault::messages {

inline constexpr std::string_view CAPTION = "cardvault";
inline constexpr std::string_view WINDOW_TITLE = "CardVault";

// Status bar, message part.
inline constexpr std::string_view DONE = "done.";
inline constexpr std::string_view COMMUNICATION_ERROR = "Communication Error";
inline constexpr std::string_view NO_CARD = "NO CARD";

// Message boxes.
inline constexpr std::string_view DELETE_QUESTION = "Delete following file?";
inline constexpr std::string_view NOT_ENOUGH_SPACE = "Not enough space.";
inline constexpr std::string_view NOT_MC_DATA = "This File is not MC Data.";
inline constexpr std::string_view ALREADY_EXISTS = "This file already exists. Overwrite?";
inline constexpr std::string_view LINK_STAYED_BUSY =
    "The link to the cartridge stayed busy: the command was not carried out.";

// Edit > Undo / Redo: after the reason the card is not as the history left
// it, the question whether to write over it.
inline constexpr std::string_view UNDO_OVER_CHANGE = "Undo anyway, writing over the card as it is now?";
inline constexpr std::string_view REDO_OVER_CHANGE = "Redo anyway, writing over the card as it is now?";

// File choosers.
inline constexpr std::string_view SAVE_DATA_TITLE = "Save Data to File";
inline constexpr std::string_view SAVE_CARD_TITLE = "Save Entire Card to File";
inline constexpr std::string_view SAVE_CARD_EXTENSION = "dat";
inline constexpr std::string_view UPLOAD_FILE_TITLE = "Upload from File";
inline constexpr std::string_view UPLOAD_CARD_TITLE = "Upload from File to Entire Card";
inline constexpr std::string_view ICON_TITLE = "Convert from PS Icon to BMP File";

// PocketStation.
inline constexpr std::string_view SET_CLOCK_QUESTION =
    "Set PocketStation's watch,is the same value as Windows.";
inline constexpr std::string_view KERNEL_ROM_TITLE = "Save PK-KernelROM to File";

} // namespace cardvault::messages
