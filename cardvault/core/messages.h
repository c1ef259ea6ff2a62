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
inline constexpr std::string_view OPEN_CARD_FILE_TITLE = "Open Card File";
inline constexpr std::string_view NEW_CARD_FILE_TITLE = "New Card File";
inline constexpr std::string_view NEW_CARD_FILE_EXTENSION = "mcr";

// PocketStation.
inline constexpr std::string_view SET_CLOCK_QUESTION =
    "Set PocketStation's watch,is the same value as Windows.";
inline constexpr std::string_view KERNEL_ROM_TITLE = "Save PK-KernelROM to File";

// Deleted saves, rename, format, properties.
inline constexpr std::string_view CANNOT_RESTORE = " cannot be restored: "; // after the save's name
inline constexpr std::string_view FORMAT_QUESTION =
    "Format the card? Every save on it, and every deleted save, is lost.";
inline constexpr std::string_view RENAME_TITLE = "Rename Save";
inline constexpr std::string_view PROPERTIES_TITLE = "Properties";

} // namespace cardvault::messages
