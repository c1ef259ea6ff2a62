#pragma once

// Every text wordpeek shows, byte for byte. Japanese texts are Shift-JIS
// (code page 932); the window converts them for display. Trailing blanks
// belong to the texts.

#include <string_view>

namespace wordpeek::messages {

constexpr std::string_view CAPTION = "wordpeek v0.02E";

// Loading failures, in the order they are checked.
constexpr std::string_view USAGE = "Usage: wordpeek <game-imagedata>";
constexpr std::string_view FILE_NOT_FOUND = "File not found!       ";
constexpr std::string_view READ_ERROR = "Error reading file! ";
constexpr std::string_view NOT_AN_IMAGE = "Cant find image data of accompaniment!  ";

// Shown on standard error when there is no display to open the window on.
constexpr std::string_view NO_DISPLAY = "wordpeek: no display to open the window on";

// Start of a save failure report; the reason follows on the next line.
constexpr std::string_view SAVE_FAILED = "The image could not be written; the file on disk is unchanged.";

// "さんちの" and "のWord  " (two blanks), the window title's joints.
constexpr std::string_view TITLE_JOINT = "\x82\xB3\x82\xF1\x82\xBF\x82\xCC";
constexpr std::string_view TITLE_END = "\x82\xCC"
                                       "Word  ";

// Delete question: "｢" (half-width, byte 0xA2), the word, "｣" (0xA3), then
// "を削除しても良いですか？".
constexpr std::string_view DELETE_OPEN = "\xA2";
constexpr std::string_view DELETE_CLOSE = "\xA3";
constexpr std::string_view DELETE_QUESTION =
    "\x82\xF0\x8D\xED\x8F\x9C\x82\xB5\x82\xC4\x82\xE0\x97\xC7\x82\xA2"
    "\x82\xC5\x82\xB7\x82\xA9\x81"
    "H";
// "セーブしてもよろしいですか？"
constexpr std::string_view SAVE_QUESTION = "\x83"
                                           "Z\x81[\x83"
                                           "u\x82\xB5\x82\xC4\x82\xE0\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5"
                                           "\x82\xB7\x82\xA9\x81"
                                           "H";
// "ことばをクリップボードにコピーします"
constexpr std::string_view COPY_QUESTION = "\x82\xB1\x82\xC6\x82\xCE\x82\xF0\x83N\x83\x8A\x83"
                                           "b\x83v\x83{\x81[\x83h\x82\xC9\x83R\x83s\x81[\x82\xB5\x82\xDC"
                                           "\x82\xB7";

// Menu bar captions: "せーぶ(&S)", "くりっぷ(&C)", "おわり(&E)".
constexpr std::string_view MENU_SAVE = "\x82\xB9\x81[\x82\xD4(&S)";
constexpr std::string_view MENU_COPY = "\x82\xAD\x82\xE8\x82\xC1\x82\xD5(&C)";
constexpr std::string_view MENU_CLOSE = "\x82\xA8\x82\xED\x82\xE8(&E)";

} // namespace wordpeek::messages
