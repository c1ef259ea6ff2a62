/*
 * Implements a small window that ties the common and platform helpers together: a list of
 * Shift-JIS words, a picture, a menu and a status bar. Menu ids arrive in Command and list input
 * in OnListInput; some actions, such as CopyWords, are reached from both. List rows and m_words
 * run in parallel, so an edit must change both. A transfer runs on m_worker, guarded by m_busy,
 * and reports through the progress_total and progress_done counters that ProgressDisplay reads on
 * a timer. The destructor releases and joins that worker before it closes the sound device.
 */
#include "example_window.h"

#include <chrono>

#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "base/bmp.h"
#include "base/file_io.h"
#include "base/tests/bmp_writer.h"
#include "common/choose_file_name.h"
#include "common/command_line.h"
#include "common/menu_items.h"
#include "common/number_text.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/fonts.h"
#include "platform/input_hook.h"
#include "platform/menu_commands.h"
#include "platform/shift_jis.h"

namespace example {
namespace {

constexpr size_t MAX_OPEN_SIZE = 1 << 24;

QString Display(const std::string& sjis) { return QString::fromStdString(platform::ShiftJisToUtf8(sjis)); }

// A 2 x 2 24-bit picture to start with: red, green over blue, white.
QImage StartPicture() {
  const std::vector<uint8_t> file = base::test::MakeBmpFile({.width = 2, .height = 2, .bits = 24}, {}, {});
  const std::span<const uint8_t> info = std::span(file).subspan(base::BMP_FILE_HEADER_SIZE);
  // Rows are stored bottom first, in blue, green, red order, and each 6-byte row is padded to 8.
  const uint8_t bits[] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
  return platform::DibToImage(info, bits).value_or(QImage());
}

} // namespace

ExampleWindow::ExampleWindow(platform::Interactions& ui, platform::SoundDevice& sound,
                             std::vector<std::string> words, int argc, const char* const* argv)
    : m_ui(ui), m_sound(sound), m_words(std::move(words)) {
  setWindowTitle(CAPTION);
  // The second argument is the name Save proposes first; it is empty when fewer than two names
  // were given.
  m_path = common::ReadCommandLineNames(argc, argv, common::CommandLineForm::TwoNames).second;

  m_menus = new QMenuBar(this);
  QMenu* file = platform::AddSubmenu(m_menus, "File");
  platform::AddMenuCommand(file, "Open...", CMD_OPEN);
  platform::AddMenuCommand(file, "Save...", CMD_SAVE);
  platform::AddMenuCommand(file, "Transfer", CMD_TRANSFER);
  file->addSeparator();
  platform::AddMenuCommand(file, "Exit", CMD_EXIT);
  QMenu* options = platform::AddSubmenu(m_menus, "Options");
  platform::AddMenuCommand(options, "Ignore Loop Flag", CMD_IGNORE_LOOP);
  platform::AddMenuCommand(options, "Scaled Picture", CMD_SCALED);
  platform::AddMenuCommand(m_menus, "くりっぷ(&C)", CMD_COPY);
  platform::ConnectMenuCommands(m_menus, [this](unsigned id) { Command(id); });
  // Save is greyed while there is nothing to save, checked each time a menu opens.
  platform::OnMenuOpening(m_menus, [this] {
    common::SetMenuItemState(m_menus, CMD_SAVE, m_words.empty() ? common::MENU_GREYED : 0);
  });
  setMenuBar(m_menus);

  // The list and the picture side by side, the status bar under them.
  auto* outer = new QWidget(this);
  auto* column = new QVBoxLayout(outer);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(4, 4, 4, 4);
  column->addLayout(row, 1);
  m_list = new QListWidget(outer);
  m_list->setFont(platform::JapaneseFont(true));
  for (const std::string& word : m_words) m_list->addItem(Display(word));
  // An empty list keeps currentRow() at -1, which DeleteSelected and PlaySelected test for.
  m_list->setCurrentRow(0);
  m_picture = new platform::DibView(outer);
  m_picture->setMinimumSize(64, 64);
  m_picture->SetPicture(StartPicture());
  row->addWidget(m_list, 2);
  row->addWidget(m_picture, 1);
  m_status = new platform::StatusBar(outer);
  m_status->SetParts({200, -1});
  m_status->SetText(1, "ready");
  column->addWidget(m_status);
  setCentralWidget(outer);
  platform::InstallInputHook(m_list, [this](const platform::InputEvent& e) {
    return OnListInput(static_cast<int>(e.kind), e.virtual_key);
  });
  resize(400, 216);
  // Made after SetParts, since the bar's height is read once from part 0 here.
  m_progress = std::make_unique<common::ProgressDisplay>(
      *m_status, 0, m_timers, 60, m_status->PartRect(0).height(), &progress_total, &progress_done);

  // A short square wave to play.
  for (int i = 0; i < 4410; ++i) {
    // The sign changes every 50 samples, so one period is 100 samples, or 441 Hz for one channel
    // at 44100. Samples are stored low byte first: -6000 is 0xE890 and goes in as 0x90, 0xE8.
    const int16_t v = (i / 50) % 2 ? 6000 : -6000;
    m_pcm.push_back(static_cast<uint8_t>(v & 0xFF));
    m_pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
}

ExampleWindow::~ExampleWindow() {
  // A negative count lets the worker run on without waiting for steps; left at 0 it would keep
  // waiting and join would not return.
  transfer_steps_allowed = -1;
  if (m_worker.joinable()) m_worker.join();
  m_sound.Reset();
  m_sound.Close();
}

void ExampleWindow::Command(unsigned id) {
  switch (id) {
  case CMD_OPEN:
    Open();
    break;
  case CMD_SAVE:
    Save();
    break;
  case CMD_TRANSFER:
    StartTransfer();
    break;
  case CMD_EXIT:
    close();
    break;
  case CMD_IGNORE_LOOP:
    common::ToggleMenuItemCheck(m_menus, CMD_IGNORE_LOOP);
    break;
  case CMD_SCALED:
    m_picture->SetScaled((common::ToggleMenuItemCheck(m_menus, CMD_SCALED) & common::MENU_CHECKED) != 0);
    break;
  case CMD_COPY:
    CopyWords();
    break;
  default:
    break;
  }
}

bool ExampleWindow::OnListInput(int kind, uint8_t key) {
  switch (static_cast<platform::InputKind>(kind)) {
  case platform::InputKind::RightButtonDown:
    // Submenu 0 is File, the first one added to m_menus.
    common::ShowPopupMenuAtCursor(this, m_menus, 0);
    return true;
  case platform::InputKind::LeftDoubleClick:
    DeleteSelected();
    return true;
  case platform::InputKind::KeyDown:
    if (key == platform::key::DELETE)
      DeleteSelected();
    else if (key == 'C')
      CopyWords();
    else if (key == platform::key::SPACE || key == platform::key::ENTER)
      PlaySelected();
    else if (key == platform::key::ESCAPE)
      close();
    else
      return false;
    return true;
  default:
    return false;
  }
}

void ExampleWindow::Open() {
  static constexpr common::FilterPair bmp{"BMP FILE(*.BMP)", "*.BMP;*.bmp"};
  std::string path;
  if (!common::ChooseFileName(m_ui, this, "Open Picture", "", &bmp, path, "", common::CHOOSE_MUST_EXIST,
                              false)) {
    return;
  }
  std::string error;
  const auto bytes = base::ReadWholeFile(path, MAX_OPEN_SIZE, &error);
  std::optional<QImage> image;
  if (bytes) {
    const base::Result<base::BmpLayout> layout = base::ReadBmpFile(*bytes);
    // Without this check a smaller offset would make the unsigned subtraction below wrap to a huge
    // length.
    if (layout && layout->pixel_offset >= base::BMP_FILE_HEADER_SIZE) {
      const std::span<const uint8_t> all(*bytes);
      const uint32_t bits_at = layout->pixel_offset;
      image =
          platform::DibToImage(all.subspan(base::BMP_FILE_HEADER_SIZE, bits_at - base::BMP_FILE_HEADER_SIZE),
                               all.subspan(bits_at));
    }
  }
  if (!image) {
    m_ui.MessageBox(this, CAPTION, bytes ? "Not a picture this window can show." : error,
                    platform::Buttons::Ok);
    return;
  }
  m_picture->SetPicture(*image);
  std::string text;
  // Mode 3 sets both zero flags and DECIMAL_NO_ZEROS wins, so 320 is written as "320" without
  // padding.
  common::FormatDecimal(static_cast<uint32_t>(image->width()), 5, 3, text);
  text += " x ";
  common::FormatDecimal(static_cast<uint32_t>(image->height()), 5, 3, text);
  m_status->SetText(1, QString::fromStdString(text));
}

void ExampleWindow::Save() {
  static constexpr common::FilterPair txt{"TEXT FILE(*.TXT)", "*.TXT;*.txt"};
  // m_path is both the proposed name and the result, so the next save proposes the name chosen
  // here.
  if (!common::ChooseFileName(m_ui, this, "Save Words", "", &txt, m_path, "TXT", common::CHOOSE_ASK_OVERWRITE,
                              true)) {
    return;
  }
  std::string text;
  for (const std::string& word : m_words) {
    common::CopyString(word, text);
    text += "\r\n";
  }
  std::string error;
  if (!base::WriteFileAtomically(
          m_path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), &error)) {
    m_ui.MessageBox(this, CAPTION, error, platform::Buttons::Ok);
  }
}

void ExampleWindow::StartTransfer() {
  uint32_t idle = 0;
  if (!m_busy.compare_exchange_strong(idle, 1)) return; // busy: ignored
  // The last worker may have finished without being joined, and assigning to a joinable
  // std::thread ends the program.
  if (m_worker.joinable()) m_worker.join();
  m_worker = std::thread([this] {
    // Cleared before Start, because counters left at 8192 would make an early tick show 100
    // percent. While done is 0, ticks keep the 0 that Start sets.
    progress_total = 0;
    progress_done = 0;
    m_progress->Start();
    progress_total = 8192;
    for (uint32_t done = 1024; done <= 8192; done += 1024) {
      while (transfer_steps_allowed.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // A positive count is used up one step at a time, 0 holds the transfer, and a negative count
      // is left as it is.
      if (transfer_steps_allowed.load() > 0) --transfer_steps_allowed;
      progress_done = done;
      std::this_thread::sleep_for(std::chrono::milliseconds(transfer_step_ms));
    }
    m_progress->Stop();
    platform::PostToUi(m_status, [this] { m_status->SetText(1, "done."); });
    // Released last, so a new transfer cannot start while this one still uses the counters.
    m_busy = 0;
  });
}

void ExampleWindow::DeleteSelected() {
  const int row = m_list->currentRow();
  if (row < 0) return;
  const std::string question = "\xEF\xBD\xA2" + platform::ShiftJisToUtf8(m_words[size_t(row)]) +
                               "\xEF\xBD\xA3を削除しても良いですか？";
  if (m_ui.MessageBox(nullptr, CAPTION, question, platform::Buttons::YesNo) != platform::Answer::Yes) return;
  // takeItem passes ownership to the caller, so the item is deleted here; the word goes with it to
  // keep the indexes matched.
  delete m_list->takeItem(row);
  m_words.erase(m_words.begin() + row);
  // The row below moves up into the selection; after deleting row 2 of rows 0 to 2, min(2, 1)
  // selects row 1.
  if (m_list->count() > 0) m_list->setCurrentRow(std::min(row, m_list->count() - 1));
}

void ExampleWindow::CopyWords() {
  if (m_ui.MessageBox(nullptr, CAPTION, "ことばをクリップボードにコピーします", platform::Buttons::YesNo) !=
      platform::Answer::Yes) {
    return;
  }
  std::string text;
  for (const std::string& word : m_words) {
    common::CopyString(word, text);
    text += "\r\n";
  }
  text += '\r';
  platform::SetClipboardShiftJis(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  m_list->setFocus();
}

// Restarts playback of m_pcm; the selected row only decides whether anything plays. The device is
// stopped and closed first, then opened, and the header is prepared before it is written.
void ExampleWindow::PlaySelected() {
  if (m_list->currentRow() < 0) return;
  m_sound.Pause();
  m_sound.Reset();
  while (m_sound.Close() == platform::SoundResult::StillPlaying) {
  }
  m_sound.Open(44100, [this](const platform::WaveDone& done) {
    if (done.session != m_sound.Session()) return; // a late one from an earlier playback
    m_sound.Unprepare(*done.header);
    m_status->SetText(1, "played");
  });
  // A late completion returns before its own Unprepare, so m_header can still be prepared here; it
  // is released before its fields change.
  m_sound.Unprepare(m_header);
  m_header.data = m_pcm.data();
  m_header.length = static_cast<uint32_t>(m_pcm.size());
  m_sound.Prepare(m_header);
  m_sound.Write(m_header);
  m_status->SetText(1, "playing");
}

} // namespace example
