#include "soundscope/app/sound_window.h"

#include <filesystem>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>

#include "common/choose_file_name.h"
#include "common/menu_items.h"
#include "link/dialog/port_dialog.h"
#include "link/dialog/port_title.h"
#include "link/dialog/start_check.h"
#include "link/link_claim.h"
#include "platform/application.h"
#include "platform/fonts.h"
#include "platform/input_hook.h"
#include "platform/interactions.h"
#include "platform/menu_commands.h"
#include "soundscope/app/window_ids.h"
#include "soundscope/core/console_load.h"
#include "soundscope/core/messages.h"
#include "soundscope/core/pitch.h"
#include "soundscope/core/sample_decoder.h"
#include "soundscope/core/sample_scan.h"
#include "soundscope/core/sound_files.h"
#include "soundscope/core/sound_memory.h"
#include "soundscope/core/wav_file.h"

namespace soundscope {
namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

} // namespace

SoundWindow::SoundWindow(comms::LinkRecord& link, platform::Interactions& interactions,
                         platform::SoundDevice& sound, std::string proposed_name,
                         std::function<void()> on_closed)
    : m_link(link), m_ui(interactions), m_on_closed(std::move(on_closed)), m_memory(SOUND_MEMORY_BYTES, 0),
      m_pcm(PLAY_BUFFER_SAMPLES, 0), m_path(std::move(proposed_name)), m_rate(START_RATE),
      m_player(sound, m_pcm) {
  setObjectName(QString::number(DIALOG_ID));
  BuildMenus();
  BuildControls();
  m_progress = std::make_unique<common::ProgressDisplay>(*m_status, 1, m_timers, PROGRESS_X0,
                                                         m_status->PartRect(0).height(),
                                                         &m_link.progress_total, &m_link.progress_done);
  // A damaged settings file is told before the first load; the title names the port.
  comms::CheckPortSettingsAtStart(m_link, m_ui, this, std::string(messages::CAPTION));
  setWindowTitle(comms::PortTitle(Text(messages::WINDOW_TITLE), m_link));
}

SoundWindow::~SoundWindow() {
  // A load still running is cancelled and waited for: it reports to this window.
  m_link.cancel[0] = 1;
  if (m_worker.joinable()) m_worker.join();
  m_player.Shutdown();
}

void SoundWindow::BuildMenus() {
  m_menus = new QMenuBar(this);
  m_menus->setObjectName(QString::number(MENU_ID));
  QMenu* command = platform::AddSubmenu(m_menus, Text(messages::MENU_COMMAND));
  platform::AddMenuCommand(command, Text(messages::SAVE_WAV), CMD_SAVE_WAV);
  platform::AddMenuCommand(command, Text(messages::SAVE_VAG), CMD_SAVE_VAG);
  platform::AddMenuCommand(command, Text(messages::SAVE_SBD), CMD_SAVE_SBD);
  platform::AddMenuCommand(command, Text(messages::SAVE_ALL), CMD_SAVE_ALL);
  command->addSeparator();
  platform::AddMenuCommand(command, Text(messages::LOAD_SBD), CMD_LOAD_SBD);
  platform::AddMenuCommand(command, Text(messages::LOAD_PS), CMD_LOAD_PS);
  command->addSeparator();
  platform::AddMenuCommand(command, Text(messages::IGNORE_LOOP), CMD_IGNORE_LOOP);
  QMenu* option = platform::AddSubmenu(m_menus, Text(messages::MENU_OPTION));
  platform::AddMenuCommand(option, Text(messages::SETTING_PORT), CMD_SETTING_PORT);
  platform::ConnectMenuCommands(m_menus, [this](unsigned id) { Command(id); });
  platform::OnMenuOpening(m_menus, [this] { UpdateMenuStates(); });
  setMenuBar(m_menus);
}

void SoundWindow::BuildControls() {
  // The client area keeps the dialog's fixed layout: no layout manager.
  auto* client = new QWidget(this);
  client->setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
  setCentralWidget(client);

  m_slider = new QSlider(Qt::Horizontal, client);
  m_slider->setObjectName(QString::number(SLIDER_ID));
  m_slider->setGeometry(14, 15, 376, 15);
  m_slider->setRange(0, static_cast<int>(MAX_PITCH));
  m_slider->setPageStep(SLIDER_PAGE);
  m_slider->setValue(static_cast<int>(MAX_PITCH));
  m_slider->setTickPosition(QSlider::NoTicks);
  // The pitch follows the slider when an action on it has ended: a drag when
  // the button is released, a key or a click on the groove at once.
  connect(m_slider, &QSlider::sliderReleased, this,
          [this] { SetPitch(static_cast<uint32_t>(m_slider->value())); });
  connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderMove || m_slider->isSliderDown()) return;
    SetPitch(static_cast<uint32_t>(m_slider->sliderPosition()));
  });

  m_list = new QListWidget(client);
  m_list->setObjectName(QString::number(LIST_ID));
  m_list->setGeometry(6, 37, 390, 122);
  m_list->setFont(platform::JapaneseFont(true));
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSortingEnabled(true);
  platform::InstallInputHook(m_list,
                             [this](const platform::InputEvent& input) { return OnListInput(input); });

  m_status = new platform::StatusBar(client);
  m_status->setObjectName(QString::number(STATUS_BAR_ID));
  const int bar_height = m_status->sizeHint().height();
  m_status->setGeometry(0, CLIENT_HEIGHT - bar_height, CLIENT_WIDTH, bar_height);
  m_status->SetParts({STATUS_RATE_RIGHT, STATUS_PROGRESS_RIGHT});
  m_status->SetText(0, QString::fromStdString(RateText(m_rate)), platform::STATUS_NO_BORDERS);
  m_status->SetText(1, QString(), platform::STATUS_NO_BORDERS);

  setFixedSize(sizeHint());
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) move(screen->geometry().center() - rect().center());
}

void SoundWindow::UpdateMenuStates() {
  common::SetMenuItemState(m_menus, CMD_SAVE_VAG, SelectedRow() < 0 ? common::MENU_GREYED : 0);
  common::SetMenuItemState(m_menus, CMD_SAVE_WAV, m_player.PcmBytes() == 0 ? common::MENU_GREYED : 0);
  common::SetMenuItemState(m_menus, CMD_SAVE_ALL, m_table.empty() ? common::MENU_GREYED : 0);
}

void SoundWindow::Command(unsigned id) {
  switch (id) {
  case CMD_SAVE_WAV:
    SaveWav();
    break;
  case CMD_SAVE_VAG:
    SaveVag();
    break;
  case CMD_SAVE_SBD:
    SaveSbd();
    break;
  case CMD_SAVE_ALL:
    SaveAll();
    break;
  case CMD_LOAD_SBD:
    LoadFromSbd();
    break;
  case CMD_LOAD_PS:
    LoadFromPs();
    break;
  case CMD_IGNORE_LOOP:
    m_player.SetIgnoreLoop((common::ToggleMenuItemCheck(m_menus, CMD_IGNORE_LOOP) & common::MENU_CHECKED) !=
                           0);
    break;
  case CMD_SETTING_PORT:
    comms::DialogBoxComms(m_link, 0);
    setWindowTitle(comms::PortTitle(Text(messages::WINDOW_TITLE), m_link));
    break;
  default:
    break;
  }
}

bool SoundWindow::OnListInput(const platform::InputEvent& input) {
  using platform::InputKind;
  switch (input.kind) {
  case InputKind::LeftDoubleClick:
    PlaySelected();
    return true;
  case InputKind::RightButtonDown:
    ShowCommandPopup();
    return true;
  case InputKind::KeyDown:
    break;
  default:
    return false;
  }
  switch (input.virtual_key) {
  case platform::key::ENTER:
  case platform::key::SPACE:
    PlaySelected();
    return true;
  case '1':
  case '2':
  case '3': {
    const uint32_t pitch = KEY_PITCHES[input.virtual_key - '1'];
    m_slider->setValue(static_cast<int>(pitch));
    SetPitch(pitch);
    return true;
  }
  case 'S':
    StopPlayback();
    return true;
  default:
    return false;
  }
}

void SoundWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    ShowCommandPopup();
    return;
  }
  QMainWindow::mousePressEvent(event);
}

void SoundWindow::ShowCommandPopup() {
  UpdateMenuStates();
  common::ShowPopupMenuAtCursor(this, m_menus, 0);
}

void SoundWindow::closeEvent(QCloseEvent* event) {
  m_player.Shutdown();
  event->accept();
  if (m_on_closed) {
    auto on_closed = std::move(m_on_closed);
    m_on_closed = nullptr;
    on_closed();
  }
}

void SoundWindow::ShowMessage(const std::string& text) {
  m_ui.MessageBox(nullptr, std::string(messages::CAPTION), text, platform::Buttons::Ok);
}

void SoundWindow::ReportSaveFailure(const base::Error& error) {
  ShowMessage(std::string(messages::SAVE_FAILED) + error.Message());
}

int SoundWindow::SelectedRow() const {
  const QList<QListWidgetItem*> selected = m_list->selectedItems();
  if (selected.isEmpty()) return -1;
  const int row = m_list->row(selected.front());
  return row >= 0 && static_cast<size_t>(row) < m_table.size() ? row : -1;
}

// Playback.

void SoundWindow::PlaySelected() {
  const int row = SelectedRow();
  if (row < 0) return;
  // The device may still be playing the play buffer: it stops before the
  // next sample is decoded into it.
  m_player.Halt();
  const DecodedSample decoded = DecodeSample(m_memory, m_table[static_cast<size_t>(row)], m_pcm);
  m_player.SetSample(decoded.samples, decoded.loop_start);
  m_player.Restart(m_rate);
}

void SoundWindow::SetPitch(uint32_t pitch) {
  m_rate = RateFromPitch(pitch);
  m_status->SetText(0, QString::fromStdString(RateText(m_rate)), platform::STATUS_NO_BORDERS);
  m_player.Restart(m_rate);
}

void SoundWindow::StopPlayback() { m_player.Stop(); }

// Loading.

void SoundWindow::LoadFromPs() {
  auto claim = comms::LinkClaim::Try(m_link);
  if (!claim) return; // a load runs: ignored
  // The previous worker has released the link, so it has ended or is about to.
  if (m_worker.joinable()) m_worker.join();
  m_worker = std::thread([this, claim = std::move(*claim)]() mutable {
    bool progress_on = false;
    auto result = std::make_shared<base::Result<std::vector<uint8_t>>>(LoadFromConsole(m_link, [&] {
      m_progress->Start();
      progress_on = true;
    }));
    if (progress_on) m_progress->Stop();
    platform::PostToUi(this, [this, result] { OnLoaded(*result); });
    claim.Release();
  });
}

void SoundWindow::OnLoaded(const base::Result<std::vector<uint8_t>>& result) {
  if (!result.Ok()) {
    // The firmware and service answers are shown; a broken link ends the
    // load quietly, with sound memory and the list as they were.
    const base::ErrorCode code = result.Failure().Code();
    if (code == base::ErrorCode::Unsupported || code == base::ErrorCode::Refused)
      ShowMessage(result.Failure().Message());
    return;
  }
  m_memory = result.Value();
  m_list->setFocus();
  RefreshList();
}

void SoundWindow::LoadFromSbd() {
  if (!common::ChooseFileName(m_ui, this, messages::TITLE_LOAD_SBD, "", nullptr, m_path, "",
                              common::CHOOSE_MUST_EXIST, false)) {
    return;
  }
  base::Result<std::vector<uint8_t>> loaded = ReadSbdFile(m_path);
  if (loaded.Ok())
    m_memory = std::move(loaded).Value();
  else
    ShowMessage(std::string(messages::LOAD_FAILED) + loaded.Failure().Message());
  m_list->setFocus();
  RefreshList();
}

void SoundWindow::RefreshList() {
  m_list->clear();
  m_table = ScanSamples(m_memory);
  for (uint32_t start : m_table) m_list->addItem(QString::fromStdString(SampleName(start)));
  if (m_list->count() > 0) m_list->setCurrentRow(0);
}

// Saving.

void SoundWindow::SaveWav() {
  m_path.clear();
  if (!common::ChooseFileName(m_ui, this, messages::TITLE_SAVE_WAV, "", nullptr, m_path, "WAV",
                              common::CHOOSE_ASK_OVERWRITE, true)) {
    return;
  }
  const uint32_t pcm_bytes = m_player.PcmBytes();
  if (pcm_bytes == 0) return;
  if (m_rate == 0) {
    ShowMessage(std::string(messages::NO_RATE));
    return;
  }
  const auto pcm = std::span<const int16_t>(m_pcm).first(pcm_bytes / PCM_BYTES_PER_SAMPLE);
  if (base::Status saved = SaveBytes(m_path, BuildWavFile(pcm, m_rate)); !saved)
    ReportSaveFailure(saved.Failure());
}

void SoundWindow::SaveVag() {
  const int row = SelectedRow();
  if (row < 0) return;
  if (!common::ChooseFileName(m_ui, this, messages::TITLE_SAVE_VAG, "", nullptr, m_path, "VAG",
                              common::CHOOSE_ASK_OVERWRITE, true)) {
    return;
  }
  const auto bytes = SampleVagBytes(m_memory, m_table[static_cast<size_t>(row)]);
  if (base::Status saved = SaveBytes(m_path, bytes); !saved) ReportSaveFailure(saved.Failure());
}

void SoundWindow::SaveSbd() {
  if (!common::ChooseFileName(m_ui, this, messages::TITLE_SAVE_SBD, "", nullptr, m_path, "SBD",
                              common::CHOOSE_ASK_OVERWRITE, true)) {
    return;
  }
  if (base::Status saved = SaveBytes(m_path, m_memory); !saved) ReportSaveFailure(saved.Failure());
}

void SoundWindow::SaveAll() {
  if (m_table.empty()) return;
  if (m_rate == 0) {
    ShowMessage(std::string(messages::NO_RATE));
    return;
  }
  platform::FileRequest request;
  request.folder = true;
  request.title = std::string(messages::TITLE_SAVE_ALL);
  if (!m_path.empty()) request.proposed_name = std::filesystem::path(m_path).parent_path().string();
  const std::optional<std::string> folder = m_ui.ChooseFile(this, request);
  if (!folder) return;
  bool any_exists = false;
  std::error_code error;
  for (uint32_t start : m_table) {
    for (const char* extension : {"VAG", "WAV"})
      any_exists = any_exists || std::filesystem::exists(SampleFilePath(*folder, start, extension), error);
  }
  if (any_exists && m_ui.MessageBox(nullptr, std::string(messages::CAPTION),
                                    std::string(messages::REPLACE_FILES) + *folder + "?",
                                    platform::Buttons::OkCancel) != platform::Answer::Ok) {
    return;
  }
  base::Result<size_t> saved = SaveAllSamples(m_memory, m_table, *folder, m_rate);
  if (!saved) ReportSaveFailure(saved.Failure());
}

} // namespace soundscope
