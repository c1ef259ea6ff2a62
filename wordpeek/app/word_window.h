#pragma once

// wordpeek's main window: the word list of the loaded image in a list box,
// with Save, Copy and Close on the menu bar and Delete, W, C and Esc (and a
// double click for Delete) in the list.

#include <functional>

#include <QMainWindow>

class QListWidget;

namespace platform {
class Interactions;
struct InputEvent;
} // namespace platform

namespace wordpeek {

class ImageFile;

class WordWindow final : public QMainWindow {
public:
  // `image` and `interactions` must outlive the window. `on_closed` runs
  // once when the window has closed (the program then ends).
  WordWindow(ImageFile& image, platform::Interactions& interactions, std::function<void()> on_closed);

  // Outer size 400 x 216, centred on the primary screen.
  void PlaceCentred();

  // The commands, as the menu and the keys run them.
  void Delete();
  void Save();
  void CopyToClipboard();

  QListWidget* List() const { return m_list; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void OnCommand(unsigned id);
  bool OnListInput(const platform::InputEvent& input);
  bool AskYesNo(const std::string& shift_jis_text);

  ImageFile& m_image;
  platform::Interactions& m_interactions;
  std::function<void()> m_on_closed;
  QListWidget* m_list = nullptr;
};

} // namespace wordpeek
