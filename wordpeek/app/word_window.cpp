#include "wordpeek/app/word_window.h"

#include <string>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QListWidget>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>

#include "platform/clipboard.h"
#include "platform/fonts.h"
#include "platform/input_hook.h"
#include "platform/interactions.h"
#include "platform/menu_commands.h"
#include "platform/shift_jis.h"
#include "wordpeek/app/window_icon.h"
#include "wordpeek/app/window_ids.h"
#include "wordpeek/core/image_file.h"
#include "wordpeek/core/messages.h"
#include "wordpeek/core/word_image.h"

namespace wordpeek {
namespace {

QString Display(std::string_view shift_jis) {
  return QString::fromStdString(platform::ShiftJisToUtf8(shift_jis));
}

} // namespace

WordWindow::WordWindow(ImageFile& image, platform::Interactions& interactions,
                       std::function<void()> on_closed)
    : m_image(image), m_interactions(interactions), m_on_closed(std::move(on_closed)) {
  setObjectName(WINDOW_CLASS_NAME);
  setWindowTitle(Display(TitleText(m_image.Image())));
  setWindowIcon(QIcon(QPixmap(WORDPEEK_ICON_XPM)));
  setBackgroundRole(QPalette::Button);

  // Menu 600: three commands on the bar itself, no drop-down menus.
  QMenuBar* bar = menuBar();
  platform::AddMenuCommand(bar, Display(messages::MENU_SAVE), CMD_SAVE);
  platform::AddMenuCommand(bar, Display(messages::MENU_COPY), CMD_COPY);
  platform::AddMenuCommand(bar, Display(messages::MENU_CLOSE), CMD_CLOSE);
  platform::ConnectMenuCommands(bar, [this](unsigned id) { OnCommand(id); });

  // The list box keeps its size and place when the window is resized: the
  // client area has no layout.
  auto* client = new QWidget(this);
  setCentralWidget(client);
  m_list = new QListWidget(client);
  m_list->setObjectName(QString::number(LIST_BOX_ID));
  m_list->setGeometry(0, 0, LIST_WIDTH, LIST_HEIGHT);
  m_list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSortingEnabled(false);
  m_list->setFont(platform::JapaneseFont(false));
  for (const std::string& word : WordList(m_image.Image())) m_list->addItem(Display(word));
  platform::InstallInputHook(m_list,
                             [this](const platform::InputEvent& input) { return OnListInput(input); });
  if (m_list->count() > 0) m_list->setCurrentRow(0);
}

void WordWindow::PlaceCentred() {
  resize(WINDOW_WIDTH, WINDOW_HEIGHT);
  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
  move(screen.width() / 2 - WINDOW_WIDTH / 2, screen.height() / 2 - WINDOW_HEIGHT / 2);
}

void WordWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Make the outer size 400 x 216 once the frame is known (a window
  // manager may add none).
  QSize frame = frameGeometry().size() - geometry().size();
  if (frame.width() > 0 || frame.height() > 0)
    resize(WINDOW_WIDTH - frame.width(), WINDOW_HEIGHT - frame.height());
  m_list->setFocus();
}

void WordWindow::closeEvent(QCloseEvent* event) {
  // Closing asks nothing: words deleted but not saved are dropped.
  event->accept();
  if (m_on_closed) {
    auto on_closed = std::move(m_on_closed);
    m_on_closed = nullptr;
    on_closed();
  }
}

void WordWindow::OnCommand(unsigned id) {
  switch (id) {
  case CMD_SAVE:
    Save();
    break;
  case CMD_COPY:
    CopyToClipboard();
    m_list->setFocus();
    break;
  case CMD_CLOSE:
    close();
    break;
  default:
    break;
  }
}

bool WordWindow::OnListInput(const platform::InputEvent& input) {
  using platform::InputKind;
  if (input.kind == InputKind::LeftDoubleClick) {
    Delete();
    return true;
  }
  if (input.kind != InputKind::KeyDown) return false;
  switch (input.virtual_key) {
  case platform::key::DELETE:
    Delete();
    m_list->setFocus();
    return true;
  case 'W':
    Save();
    return true;
  case 'C':
    CopyToClipboard();
    m_list->setFocus();
    return true;
  case platform::key::ESCAPE:
    close();
    return true;
  default:
    return false;
  }
}

bool WordWindow::AskYesNo(const std::string& shift_jis_text) {
  return m_interactions.MessageBox(nullptr, std::string(messages::CAPTION),
                                   platform::ShiftJisToUtf8(shift_jis_text),
                                   platform::Buttons::YesNo) == platform::Answer::Yes;
}

void WordWindow::Delete() {
  QList<QListWidgetItem*> selected = m_list->selectedItems();
  if (selected.isEmpty()) return;
  int index = m_list->row(selected.front());
  std::vector<std::string> words = WordList(m_image.Image());
  if (index < 0 || static_cast<size_t>(index) >= words.size()) return;
  if (!AskYesNo(DeleteQuestion(words[static_cast<size_t>(index)]))) return;
  delete m_list->takeItem(index);
  ClearWord(m_image.Image(), static_cast<size_t>(index));
  int count = m_list->count();
  if (count > 0) m_list->setCurrentRow(index < count ? index : count - 1);
}

void WordWindow::Save() {
  if (AskYesNo(std::string(messages::SAVE_QUESTION))) {
    if (const base::Status saved = m_image.WriteBack(); !saved) {
      m_interactions.MessageBox(nullptr, std::string(messages::CAPTION),
                                std::string(messages::SAVE_FAILED) + "\n" + saved.Failure().Message(),
                                platform::Buttons::Ok);
    }
  }
  m_list->setFocus();
}

void WordWindow::CopyToClipboard() {
  if (!AskYesNo(std::string(messages::COPY_QUESTION))) return;
  std::string text = ClipboardText(m_image.Image());
  // A clipboard that cannot be written stays as it was, without a message.
  platform::SetClipboardShiftJis(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace wordpeek
