#pragma once

// Modal interactions with the user: message boxes and file choosing.
//
// Programs ask through this interface by what they mean; QtInteractions
// shows real dialogs, ScriptedInteractions (scripted_interactions.h) records
// what was shown and answers from a queue in tests. All texts are UTF-8;
// convert Shift-JIS bytes with shift_jis.h first. Paths are the local file
// name bytes. Call on the UI thread.

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace platform {

enum class Buttons { Ok, OkCancel, YesNo, RetryCancel };

// Values are the suite's answer codes, fixed so that they can be stored and compared.
enum class Answer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

// One entry of a file chooser's type list: the text shown and the patterns
// it selects, e.g. {"BMP FILE(*.BMP)", "*.BMP"}. Several patterns are
// separated by ';'. "*.*" means every file.
struct FileFilter {
  std::string text;
  std::string pattern;
};

struct FileRequest {
  bool save = false;               // a save dialog; otherwise open
  std::string title;               // dialog title
  std::vector<FileFilter> filters; // offered in this order; the first is in force
  std::string proposed_name;       // proposed file name or path; may be empty
  std::string default_extension;   // added when the typed name has none ("BMP"); may be empty
  bool overwrite_prompt = false;   // ask before an existing file is chosen for a save
  bool must_exist = false;         // accept only existing files
  bool read_only = false;          // read-only box starts checked where the chooser has one
  bool folder = false;             // choose an existing folder instead of a file (filters unused)
};

class Interactions {
public:
  virtual ~Interactions() = default;

  // A modal message box; `owner` may be null. Closing the box without a
  // button (Esc) answers Cancel, No or Ok, whichever the buttons offer.
  virtual Answer MessageBox(QWidget* owner, const std::string& caption, const std::string& text,
                            Buttons buttons) = 0;

  // A modal file chooser. The full path of the chosen file, or nothing
  // when the user cancelled or the chooser could not be shown.
  virtual std::optional<std::string> ChooseFile(QWidget* owner, const FileRequest& request) = 0;
};

} // namespace platform
