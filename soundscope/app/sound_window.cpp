/*
 * Runs the main window: it loads samples from the console, from a sound memory file or by scanning
 * another file, then lists, draws, plays and saves them. Console loads and scans share one worker
 * thread, which posts its result to the UI thread; there m_samples is replaced and ShowSamples()
 * refills the list. m_file decides where a sample's blocks come from: set, they are read from the
 * scanned file; empty, from the memory image m_memory. Playing decodes the blocks into m_pcm,
 * which the player reads directly, so the player must be halted before that buffer is written.
 */
#include "soundscope/app/sound_window.h"

#include <filesystem>

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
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
#include "soundscope/app/sample_list.h"
#include "soundscope/app/waveform_view.h"
#include "soundscope/app/window_ids.h"
#include "soundscope/core/console_load.h"
#include "soundscope/core/messages.h"
#include "soundscope/core/pitch.h"
#include "soundscope/core/sample_decoder.h"
#include "soundscope/core/sample_file.h"
#include "soundscope/core/sample_scan.h"
#include "soundscope/core/sound_files.h"
#include "soundscope/core/sound_memory.h"
#include "soundscope/core/vag_header.h"
#include "soundscope/core/wav_file.h"
#include "spuenc/core/vag_file.h"

namespace soundscope {
namespace {

// The length is passed along, so the view needs no terminating zero.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The file name stem of a sample in a folder save: its offset, and for a
// bank's tone the program and tone as well (tones may share a sample).
std::string SampleStem(const FoundSample& sample) {
  // Program 3 and tone 5 add "_P3T5" to the offset's name. A bank sample without a tone (tone
  // below 0) keeps the plain offset name.
  std::string stem = SampleName(static_cast<uint32_t>(sample.offset));
  if (sample.origin == SampleOrigin::Bank && sample.tone >= 0)
    stem += "_P" + std::to_string(sample.program) + "T" + std::to_string(sample.tone);
  return stem;
}

} // namespace

// The player keeps a span over m_pcm, so that vector must keep its size and storage for the
// window's life; decoding writes into it in place. The controls are built before the progress
// display and the player's end handler, which use the status bar and the waveform view.
SoundWindow::SoundWindow(comms::LinkRecord& link, platform::Interactions& interactions,
                         platform::SoundDevice& sound, std::string proposed_name,
                         std::function<void()> on_closed)
    : m_link(link), m_ui(interactions), m_on_closed(std::move(on_closed)), m_memory(SOUND_MEMORY_BYTES, 0),
      m_pcm(PLAY_BUFFER_SAMPLES, 0), m_path(std::move(proposed_name)), m_rate(START_RATE),
      m_player(sound, m_pcm) {
  setObjectName(QString::number(DIALOG_ID));
  BuildMenus();
  BuildControls();
  // One bar for both workers: a scan's counters while it runs, else the link's.
  m_progress = std::make_unique<common::ProgressDisplay>(
      *m_status, 1, m_timers, PROGRESS_X0, m_status->PartRect(0).height(),
      [this] { return m_scanning ? m_scan_total.load() : m_link.progress_total.load(); },
      [this] { return m_scanning ? m_scan_done.load() : m_link.progress_done.load(); });
  m_player.SetOnEnded([this] { OnPlaybackEnded(); });
  // The timer only gets its interval and handler here; RestartPlayback() starts it when there is
  // something to follow.
  m_position_timer.setInterval(POSITION_TICK_MS);
  connect(&m_position_timer, &QTimer::timeout, this, [this] { MovePlayPosition(); });
  setAcceptDrops(true);
  // A damaged settings file is told before the first load; the title names the port.
  comms::CheckPortSettingsAtStart(m_link, m_ui, this, std::string(messages::CAPTION));
  setWindowTitle(comms::PortTitle(Text(messages::WINDOW_TITLE), m_link));
}

SoundWindow::~SoundWindow() {
  // A load still running is cancelled and waited for: it reports to this window.
  m_link.cancel[0] = 1;
  // The worker may be a console load or a scan, and each watches a flag of its own, so both are
  // raised before the join. Destroying a thread object that is still joinable would end the
  // program.
  m_scan_cancel = true;
  if (m_worker.joinable()) m_worker.join();
  m_player.Shutdown();
}

void SoundWindow::BuildMenus() {
  m_menus = new QMenuBar(this);
  m_menus->setObjectName(QString::number(MENU_ID));
  QMenu* command = platform::AddSubmenu(m_menus, Text(messages::MENU_COMMAND));
  platform::AddMenuCommand(command, Text(messages::SAVE_WAV), CMD_SAVE_WAV);
  platform::AddMenuCommand(command, Text(messages::SAVE_VAG), CMD_SAVE_VAG);
  platform::AddMenuCommand(command, Text(messages::SAVE_VAG_HEADER), CMD_SAVE_VAG_HEADER);
  platform::AddMenuCommand(command, Text(messages::SAVE_SBD), CMD_SAVE_SBD);
  platform::AddMenuCommand(command, Text(messages::SAVE_ALL), CMD_SAVE_ALL);
  platform::AddMenuCommand(command, Text(messages::SAVE_ALL_HEADER), CMD_SAVE_ALL_HEADER);
  command->addSeparator();
  platform::AddMenuCommand(command, Text(messages::LOAD_SBD), CMD_LOAD_SBD);
  platform::AddMenuCommand(command, Text(messages::LOAD_PS), CMD_LOAD_PS);
  platform::AddMenuCommand(command, Text(messages::OPEN_FILE), CMD_OPEN_FILE);
  command->addSeparator();
  platform::AddMenuCommand(command, Text(messages::IGNORE_LOOP), CMD_IGNORE_LOOP);
  QMenu* option = platform::AddSubmenu(m_menus, Text(messages::MENU_OPTION));
  platform::AddMenuCommand(option, Text(messages::SETTING_PORT), CMD_SETTING_PORT);
  // Menu bar choices arrive at Command() by id. The greyed states are worked out anew as a menu
  // opens, so code that changes the samples or the selection need not update the menus.
  platform::ConnectMenuCommands(m_menus, [this](unsigned id) { Command(id); });
  platform::OnMenuOpening(m_menus, [this] { UpdateMenuStates(); });
  setMenuBar(m_menus);
}

// Places the controls by fixed coordinates from top to bottom: slider, list, waveform, status bar.
// The signals connected here reach controls made further down, which holds because the list has no
// lines yet and the user cannot act on the slider before the window is shown.
void SoundWindow::BuildControls() {
  // The client area keeps the dialog's fixed layout: no layout manager.
  auto* client = new QWidget(this);
  client->setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
  setCentralWidget(client);

  m_slider = new QSlider(Qt::Horizontal, client);
  m_slider->setObjectName(QString::number(SLIDER_ID));
  m_slider->setGeometry(14, 15, CLIENT_WIDTH - 28, 15);
  m_slider->setRange(0, static_cast<int>(MAX_PITCH));
  m_slider->setPageStep(SLIDER_PAGE);
  m_slider->setValue(static_cast<int>(MAX_PITCH));
  m_slider->setTickPosition(QSlider::NoTicks);
  // The pitch follows the slider when an action on it has ended: a drag when
  // the button is released, a key or a click on the groove at once.
  connect(m_slider, &QSlider::sliderReleased, this,
          [this] { SetPitch(static_cast<uint32_t>(m_slider->value())); });
  connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
    // A drag reports a move for each step. Acting on those would reopen the sound device again and
    // again, so a drag is left to the release handler above.
    if (action == QAbstractSlider::SliderMove || m_slider->isSliderDown()) return;
    // Qt sends this signal after the slider position has changed but before the value follows, so
    // value() would still give the old pitch.
    SetPitch(static_cast<uint32_t>(m_slider->sliderPosition()));
  });

  m_list = new SampleList(client);
  m_list->setObjectName(QString::number(LIST_ID));
  m_list->setGeometry(6, LIST_TOP, CLIENT_WIDTH - 12, LIST_HEIGHT);
  m_list->setFont(platform::JapaneseFont(true));
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The hook's result tells whether the input was used up here; false leaves it to the list
  // itself, for example the arrow keys.
  platform::InstallInputHook(m_list,
                             [this](const platform::InputEvent& input) { return OnListInput(input); });
  connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { ShowSelectedWaveform(); });

  m_wave = new WaveformView(client);
  m_wave->setObjectName(QString::number(WAVEFORM_ID));
  m_wave->setGeometry(6, LIST_TOP + LIST_HEIGHT + 6, CLIENT_WIDTH - 12, WAVEFORM_HEIGHT);

  m_status = new platform::StatusBar(client);
  m_status->setObjectName(QString::number(STATUS_BAR_ID));
  const int bar_height = m_status->sizeHint().height();
  m_status->setGeometry(0, CLIENT_HEIGHT - bar_height, CLIENT_WIDTH, bar_height);
  m_status->SetParts({STATUS_RATE_RIGHT, STATUS_PROGRESS_RIGHT, -1});
  m_status->SetText(0, QString::fromStdString(RateText(m_rate)), platform::STATUS_NO_BORDERS);
  m_status->SetText(1, QString(), platform::STATUS_NO_BORDERS);
  m_status->SetText(STATUS_NOTE_PART, QString(), platform::STATUS_NO_BORDERS);

  // The menu bar and the client widget already exist, so the size hint takes in both.
  setFixedSize(sizeHint());
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Subtracting the window's own centre gives its top left corner: on a 1920 by 1080 screen at the
  // origin, a 400 by 300 window goes to 760, 390.
  if (screen) move(screen->geometry().center() - rect().center());
}

// The VAG commands need a selected line, but the WAV command needs decoded PCM, since SaveWav()
// writes the play buffer and not the selection. The two folder saves need a list that is not
// empty.
void SoundWindow::UpdateMenuStates() {
  const uint32_t none_selected = SelectedRow() < 0 ? common::MENU_GREYED : 0;
  const uint32_t none_listed = m_samples.empty() ? common::MENU_GREYED : 0;
  common::SetMenuItemState(m_menus, CMD_SAVE_VAG, none_selected);
  common::SetMenuItemState(m_menus, CMD_SAVE_VAG_HEADER, none_selected);
  common::SetMenuItemState(m_menus, CMD_SAVE_WAV, m_player.PcmBytes() == 0 ? common::MENU_GREYED : 0);
  common::SetMenuItemState(m_menus, CMD_SAVE_ALL, none_listed);
  common::SetMenuItemState(m_menus, CMD_SAVE_ALL_HEADER, none_listed);
}

void SoundWindow::Command(unsigned id) {
  switch (id) {
  case CMD_SAVE_WAV:
    SaveWav();
    break;
  case CMD_SAVE_VAG:
    SaveVag(false);
    break;
  case CMD_SAVE_VAG_HEADER:
    SaveVag(true);
    break;
  case CMD_OPEN_FILE:
    ChooseFileToOpen();
    break;
  case CMD_SAVE_SBD:
    SaveSbd();
    break;
  case CMD_SAVE_ALL:
    SaveAll(false);
    break;
  case CMD_SAVE_ALL_HEADER:
    SaveAll(true);
    break;
  case CMD_LOAD_SBD:
    LoadFromSbd();
    break;
  case CMD_LOAD_PS:
    LoadFromPs();
    break;
  case CMD_IGNORE_LOOP:
    // The toggle returns the item's flags, and the checked bit becomes the player's setting. The
    // player reads it when it queues a loop buffer, so a loop buffer already queued still plays
    // out.
    m_player.SetIgnoreLoop((common::ToggleMenuItemCheck(m_menus, CMD_IGNORE_LOOP) & common::MENU_CHECKED) !=
                           0);
    break;
  case CMD_SETTING_PORT:
    comms::DialogBoxComms(m_link, 0);
    // The dialog may have changed the port that the title names.
    setWindowTitle(comms::PortTitle(Text(messages::WINDOW_TITLE), m_link));
    break;
  default:
    break;
  }
}

// Returns true for input that is used up here. Of the mouse input only a double click and the
// right button are taken; other kinds go on to the list, which selects lines with them.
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
    // The keys '1' to '3' pick entries 0 to 2 of the table.
    const uint32_t pitch = KEY_PITCHES[input.virtual_key - '1'];
    // Setting the value by code sends neither of the slider signals connected in BuildControls(),
    // so the pitch has to be set separately.
    m_slider->setValue(static_cast<int>(pitch));
    SetPitch(pitch);
    return true;
  }
  case 'S':
    StopPlayback();
    return true;
  case platform::key::ESCAPE:
    // Outside a scan Escape is passed on, so it keeps its usual effect.
    if (!m_scanning) return false;
    CancelScan();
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

// Catches Escape when the focus is not on the list; with the focus there, OnListInput() has
// handled it first.
void SoundWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && m_scanning) {
    CancelScan();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// Only the first entry of a drop counts, and it must be a local file. dropEvent() applies the same
// test and ignores further entries.
void SoundWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data && data->hasUrls() && !data->urls().isEmpty() && data->urls().front().isLocalFile())
    event->acceptProposedAction();
}

void SoundWindow::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().front().isLocalFile()) return;
  event->acceptProposedAction();
  OpenFile(data->urls().front().toLocalFile().toStdString());
}

void SoundWindow::ShowCommandPopup() {
  UpdateMenuStates();
  common::ShowPopupMenuAtCursor(this, m_menus, 0);
}

void SoundWindow::closeEvent(QCloseEvent* event) {
  m_player.Shutdown();
  m_position_timer.stop();
  event->accept();
  if (m_on_closed) {
    // The callback is moved out and the member cleared before the call, so a second close event
    // cannot run it again. The explicit null is needed because a moved-from std::function has no
    // specified content.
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

void SoundWindow::SetNote(const std::string& text) {
  m_status->SetText(STATUS_NOTE_PART, QString::fromStdString(text), platform::STATUS_NO_BORDERS);
}

// Despite its name this gives an index into m_samples, not a line's place on screen; under another
// sort order the two differ. It returns -1 when nothing is selected or the index is out of range.
// Callers use the result to index m_samples without a further check.
int SoundWindow::SelectedRow() const {
  const int index = m_list->SelectedIndex();
  return index >= 0 && static_cast<size_t>(index) < m_samples.size() ? index : -1;
}

// Returns a copy, so the caller's bytes stay valid when m_memory is replaced by a later load.
// Reading from a file can fail, and callers must test the result before using it.
base::Result<std::vector<uint8_t>> SoundWindow::Blocks(const FoundSample& sample) const {
  if (sample.origin == SampleOrigin::SoundMemory || !m_file) {
    const std::span<const uint8_t> bytes = SampleVagBytes(m_memory, static_cast<uint32_t>(sample.offset));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  return m_file->Blocks(sample);
}

uint32_t SoundWindow::PlayRate(const FoundSample& sample) const {
  if (!sample.rate) return m_rate;
  // The slider scales a sample's own rate in proportion to START_RATE. With the slider's rate at
  // half of START_RATE, a 22050 sample plays at 11025; at START_RATE it plays at its own rate. A
  // slider rate of 0 gives 0, which the player treats as silence.
  return static_cast<uint32_t>(std::lround(static_cast<double>(*sample.rate) * m_rate / START_RATE));
}

void SoundWindow::ShowSelectedWaveform() {
  const int row = SelectedRow();
  if (row < 0) {
    m_wave->Clear();
    return;
  }
  const base::Result<std::vector<uint8_t>> blocks = Blocks(m_samples[static_cast<size_t>(row)]);
  if (!blocks) {
    m_wave->Clear();
    return;
  }
  // Each block of 16 bytes decodes to 28 values, so 160 bytes need room for 280. The waveform gets
  // a buffer of its own because the player may be reading m_pcm at this moment.
  std::vector<int16_t> values(std::min<size_t>(blocks.Value().size() / 16 * 28, PLAY_BUFFER_SAMPLES));
  const DecodedSample decoded = DecodeSample(blocks.Value(), 0, values);
  // Decoding may give fewer values than there is room for; the unused tail must not be drawn.
  values.resize(decoded.samples);
  m_wave->SetSample(std::move(values), decoded.loop_start);
  if (row == m_played && m_player.Playing()) MovePlayPosition();
}

// Playback.

void SoundWindow::PlaySelected() {
  const int row = SelectedRow();
  if (row < 0) return;
  const FoundSample& sample = m_samples[static_cast<size_t>(row)];
  // The blocks are fetched before the player is halted, so a failed read leaves the current sound
  // playing.
  const base::Result<std::vector<uint8_t>> blocks = Blocks(sample);
  if (!blocks) {
    ShowMessage(std::string(messages::LOAD_FAILED) + blocks.Failure().Message());
    return;
  }
  // The device may still be playing the play buffer: it stops before the
  // next sample is decoded into it.
  m_player.Halt();
  const DecodedSample decoded = DecodeSample(blocks.Value(), 0, m_pcm);
  m_player.SetSample(decoded.samples, decoded.loop_start);
  m_played = row;
  // A copy, not a reference: a new load or scan replaces m_samples while this sample may still be
  // playing, and later pitch changes and SaveWav() still need its rate.
  m_played_sample = sample;
  m_played_values = decoded.samples;
  m_played_loop = decoded.loop_start;
  RestartPlayback();
}

// Starts the decoded sample from its beginning, both for a new sample and after a pitch change.
// Since SetPitch() calls it too, moving the slider after a stop plays the last sample again.
void SoundWindow::RestartPlayback() {
  m_played_rate = m_played_sample ? PlayRate(*m_played_sample) : m_rate;
  const PlayStart start = m_player.Restart(m_played_rate);
  m_wave->SetPosition(std::nullopt);
  // The marker and its timer are cleared before the outcome is looked at, so the early returns
  // below leave neither behind.
  m_position_timer.stop();
  if (start == PlayStart::NoDevice) {
    SetNote(std::string(messages::NO_SOUND_DEVICE));
    return;
  }
  if (start == PlayStart::Silent || !m_played_sample || m_player.PcmBytes() == 0) {
    SetNote("");
    return;
  }
  const FoundSample& sample = *m_played_sample;
  SetNote(std::string(messages::PLAYING) + SampleName(static_cast<uint32_t>(sample.offset)) +
          (sample.origin == SampleOrigin::Bank ? " (" + OriginText(sample) + ")" : std::string()) +
          std::string(messages::PLAYING_AT) + RateText(m_played_rate));
  // The marker is worked out from this clock and not from the device, so the clock must start
  // together with the playback.
  m_play_clock.start();
  m_position_timer.start();
  MovePlayPosition();
}

void SoundWindow::SetPitch(uint32_t pitch) {
  // The new rate is stored first because the list update and RestartPlayback() below both depend
  // on it.
  m_rate = RateFromPitch(pitch);
  m_status->SetText(0, QString::fromStdString(RateText(m_rate)), platform::STATUS_NO_BORDERS);
  m_list->SetSliderRate(m_rate);
  RestartPlayback();
}

// Pauses the output but keeps the decoded sample, so it can still be saved as WAV. There is no
// resuming: the next start begins at the first value.
void SoundWindow::StopPlayback() {
  m_player.Stop();
  m_position_timer.stop();
  m_wave->SetPosition(std::nullopt);
  if (m_played_sample) SetNote(std::string(messages::STOPPED));
}

// The player calls this when its last buffer has come back and no loop buffer followed it.
void SoundWindow::OnPlaybackEnded() {
  m_position_timer.stop();
  m_wave->SetPosition(std::nullopt);
  SetNote(std::string(messages::STOPPED));
}

// The play position is the time since the start at the playing rate: the
// whole sample once, then round the loop part (or nothing past the end).
void SoundWindow::MovePlayPosition() {
  // The waveform shows the selected sample, so a position within another one would be misleading.
  // After the list is refilled m_played is -1, which matches no selected line.
  if (m_played != SelectedRow() || m_played_rate == 0 || m_played_values == 0) {
    m_wave->SetPosition(std::nullopt);
    return;
  }
  // Milliseconds times rate, divided by 1000: 1500 ms at 22050 is value 33075.
  size_t position = static_cast<size_t>(static_cast<double>(m_play_clock.elapsed()) * m_played_rate / 1000.0);
  if (position >= m_played_values) {
    // A loop start at or past the end would make the loop length below zero or wrapped, and a zero
    // length cannot be used with the remainder.
    if (!m_played_loop || m_player.IgnoreLoop() || *m_played_loop >= m_played_values) {
      m_wave->SetPosition(std::nullopt);
      return;
    }
    // With 28000 values and a loop from 5600, the loop is 22400 long. Position 33075 is 5075 past
    // the end, so the marker stands at 5600 + 5075 = 10675.
    position = *m_played_loop + (position - m_played_values) % (m_played_values - *m_played_loop);
  }
  m_wave->SetPosition(position);
}

// Loading.

void SoundWindow::LoadFromPs() {
  if (m_scanning) return; // the worker is busy with a file
  // The claim is what keeps two console loads apart: it is taken here on the UI thread, moves into
  // the worker and is released there.
  auto claim = comms::LinkClaim::Try(m_link);
  if (!claim) return; // a load runs: ignored
  // The previous worker has released the link, so it has ended or is about to.
  if (m_worker.joinable()) m_worker.join();
  m_worker = std::thread([this, claim = std::move(*claim)]() mutable {
    // The progress display starts only when the load calls back. The flag keeps Stop() from being
    // called without a Start() when the load ends earlier.
    bool progress_on = false;
    auto result = std::make_shared<base::Result<std::vector<uint8_t>>>(LoadFromConsole(m_link, [&] {
      m_progress->Start();
      progress_on = true;
    }));
    if (progress_on) m_progress->Stop();
    // The result is shared so that it outlives the worker until the UI thread has handled it. It
    // is posted before the claim is released, so it is already queued when the next load can take
    // the link.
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
  // Without a file, Blocks() reads from m_memory again. This must happen before RefreshList(),
  // which draws the first sample through Blocks().
  m_file.reset();
  m_list->setFocus();
  RefreshList();
}

void SoundWindow::LoadFromSbd() {
  if (m_scanning) return;
  if (!common::ChooseFileName(m_ui, this, messages::TITLE_LOAD_SBD, "", nullptr, m_path, "",
                              common::CHOOSE_MUST_EXIST, false)) {
    return;
  }
  base::Result<std::vector<uint8_t>> loaded = ReadSbdFile(m_path);
  if (loaded.Ok()) {
    // The image is replaced only after a successful read; on failure the previous one is still
    // there to be listed and saved.
    m_memory = std::move(loaded).Value();
    m_file.reset();
  } else {
    ShowMessage(std::string(messages::LOAD_FAILED) + loaded.Failure().Message());
  }
  m_list->setFocus();
  // A failed load keeps a file's list as it was; sound memory's is rebuilt.
  if (!m_file) RefreshList();
}

// Rebuilds the samples from the memory image: the scan gives the start offsets, measuring gives
// the size, and a trial decode gives the loop. m_table keeps the offsets because SaveAll() passes
// them on.
void SoundWindow::RefreshList() {
  m_table = ScanSamples(m_memory);
  m_samples.clear();
  // The trial decodes must not touch m_pcm, which may be playing. One scratch buffer serves the
  // whole loop.
  std::vector<int16_t> scratch(PLAY_BUFFER_SAMPLES);
  for (uint32_t start : m_table) {
    FoundSample sample;
    sample.origin = SampleOrigin::SoundMemory;
    sample.offset = start;
    const SampleExtent extent = MeasureSample(m_memory, start);
    sample.blocks = extent.bytes / 16;
    sample.has_end_block = extent.has_end_block;
    const DecodedSample decoded = DecodeSample(m_memory, start, scratch);
    if (decoded.loop_start) {
      sample.loop_start = static_cast<uint32_t>(*decoded.loop_start);
      // The loop runs to the end of the decoded values, so their count is the loop's end.
      sample.loop_end = static_cast<uint32_t>(decoded.samples);
    }
    m_samples.push_back(sample);
  }
  ShowSamples();
}

void SoundWindow::ShowSamples() {
  // What plays goes on; its line is gone with the old list.
  m_played = -1;
  // The list keeps a view of m_samples, so code that changes the vector has to come through here
  // before the list is used again.
  m_list->Fill(m_samples, m_rate);
  // Filling a list selects its first line, which already draws it. This call also covers an empty
  // list, where no line is selected and the view must be cleared.
  ShowSelectedWaveform();
}

// Files.

void SoundWindow::ChooseFileToOpen() {
  if (!common::ChooseFileName(m_ui, this, messages::TITLE_OPEN_FILE, "", nullptr, m_path, "",
                              common::CHOOSE_MUST_EXIST, false)) {
    return;
  }
  OpenFile(m_path);
}

void SoundWindow::OpenFile(const std::string& path) {
  if (m_scanning || Loading()) return;
  base::Result<SampleFile> opened = SampleFile::Open(path);
  if (!opened) {
    ShowMessage(std::string(messages::OPEN_FAILED) + opened.Failure().Message());
    return;
  }
  // Shared ownership keeps the file open for the worker and the posted result, and after a
  // successful scan for m_file.
  auto file = std::make_shared<SampleFile>(std::move(opened).Value());
  if (m_worker.joinable()) m_worker.join();
  m_scan_cancel = false;
  // Progress counts in units of 1024 bytes: a file of 3145728 bytes gives 3072. One of 500 bytes
  // would give 0, so the total is raised to 1.
  m_scan_total = static_cast<uint32_t>(std::max<uint64_t>(file->Size() >> 10, 1));
  m_scan_done = 0;
  // The flags and counters are set before the thread starts, since the worker and the progress
  // display read them. The scan counts as running until OnScanned() is handled on the UI thread.
  m_scanning = true;
  SetNote(std::string(messages::SCANNING) + BaseName(path) + std::string(messages::SCANNING_END));
  m_progress->Start();
  m_worker = std::thread([this, file] {
    ScanControl control;
    control.cancel = &m_scan_cancel;
    control.progress = [this](uint64_t done, uint64_t) { m_scan_done = static_cast<uint32_t>(done >> 10); };
    auto result = std::make_shared<FileScanResult>(file->Scan(control));
    platform::PostToUi(this, [this, file, result] { OnScanned(file, *result); });
  });
}

// Only asks the worker to stop. The window stays in the scanning state until the result arrives in
// OnScanned().
void SoundWindow::CancelScan() { m_scan_cancel = true; }

// Ends the scanning state first, whatever the outcome. A cancelled scan or one without samples
// then returns early, so the previous list and its source stay usable.
void SoundWindow::OnScanned(const std::shared_ptr<SampleFile>& file, const FileScanResult& result) {
  m_progress->Stop();
  m_scanning = false;
  const std::string name = BaseName(file->Path());
  if (result.cancelled) {
    SetNote(std::string(messages::SCAN_CANCELLED));
    return;
  }
  if (result.samples.empty()) {
    SetNote(std::string(messages::NO_SAMPLES_IN) + name);
    return;
  }
  // File and samples change together: the offsets in m_samples mean places in this file, and
  // Blocks() would read the wrong bytes if only one were replaced.
  m_file = file;
  m_samples = result.samples;
  m_table.clear();
  ShowSamples();
  m_list->setFocus();
  SetNote(std::to_string(m_samples.size()) + std::string(messages::SAMPLES_IN) + name);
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
  // A sample with a rate of its own keeps it; others take the slider's.
  const uint32_t rate = m_played_sample && m_played_sample->rate ? *m_played_sample->rate : m_rate;
  if (rate == 0) {
    ShowMessage(std::string(messages::NO_RATE));
    return;
  }
  // The play buffer is longer than most samples may need; past the decoded part it can hold values
  // of earlier ones, so only the decoded part is written.
  const auto pcm = std::span<const int16_t>(m_pcm).first(pcm_bytes / PCM_BYTES_PER_SAMPLE);
  if (base::Status saved = SaveBytes(m_path, BuildWavFile(pcm, rate)); !saved)
    ReportSaveFailure(saved.Failure());
}

void SoundWindow::SaveVag(bool header) {
  const int row = SelectedRow();
  if (row < 0) return;
  const FoundSample& sample = m_samples[static_cast<size_t>(row)];
  const uint32_t rate = sample.rate.value_or(m_rate);
  // The rate is stored only in the header, so bare blocks can be saved even at rate 0.
  if (header && rate == 0) {
    ShowMessage(std::string(messages::NO_RATE));
    return;
  }
  const std::string_view title = header ? messages::TITLE_SAVE_VAG_HEADER : messages::TITLE_SAVE_VAG;
  if (!common::ChooseFileName(m_ui, this, title, "", nullptr, m_path, "VAG", common::CHOOSE_ASK_OVERWRITE,
                              true))
    return;
  base::Result<std::vector<uint8_t>> blocks = Blocks(sample);
  if (!blocks) {
    ReportSaveFailure(blocks.Failure());
    return;
  }
  // The header names the sample as its file does, else by the file's name.
  const std::vector<uint8_t> bytes =
      header ? BuildHeaderedVag(blocks.Value(), rate,
                                sample.name.empty() ? spuenc::VagName(m_path) : sample.name)
             : std::move(blocks).Value();
  if (base::Status saved = SaveBytes(m_path, bytes); !saved) ReportSaveFailure(saved.Failure());
}

// Saves the whole memory image. Scanning a file does not change it, so this writes the last loaded
// image even while the list shows a file's samples.
void SoundWindow::SaveSbd() {
  if (!common::ChooseFileName(m_ui, this, messages::TITLE_SAVE_SBD, "", nullptr, m_path, "SBD",
                              common::CHOOSE_ASK_OVERWRITE, true)) {
    return;
  }
  if (base::Status saved = SaveBytes(m_path, m_memory); !saved) ReportSaveFailure(saved.Failure());
}

void SoundWindow::SaveAll(bool header) {
  if (m_samples.empty()) return;
  // Samples without a rate of their own would be written at the slider's rate, so rate 0 refuses
  // the whole save before a folder is asked for.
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
  // Joining an empty name adds the closing separator, so file names can simply be appended to the
  // prefix.
  const std::string prefix = (std::filesystem::path(*folder) / "").string();
  bool any_exists = false;
  std::error_code error;
  // Looks for both files of each sample first, so that one question covers the whole save. With
  // the error code passed in, a failed lookup does not throw and counts as not existing.
  for (const FoundSample& sample : m_samples) {
    for (const char* extension : {".VAG", ".WAV"})
      any_exists = any_exists || std::filesystem::exists(prefix + SampleStem(sample) + extension, error);
  }
  if (any_exists && m_ui.MessageBox(nullptr, std::string(messages::CAPTION),
                                    std::string(messages::REPLACE_FILES) + *folder + "?",
                                    platform::Buttons::OkCancel) != platform::Answer::Ok) {
    return;
  }
  // Sound memory without headers is the long-standing save, byte for byte.
  if (!m_file && !header) {
    base::Result<size_t> saved = SaveAllSamples(m_memory, m_table, *folder, m_rate);
    if (!saved) ReportSaveFailure(saved.Failure());
    return;
  }
  // Kept apart from m_pcm so that saving does not disturb what is playing.
  std::vector<int16_t> pcm(PLAY_BUFFER_SAMPLES);
  // Writes a VAG and a WAV for each sample and stops at the first failure; files written before it
  // stay in the folder.
  for (const FoundSample& sample : m_samples) {
    base::Result<std::vector<uint8_t>> blocks = Blocks(sample);
    if (!blocks) {
      ReportSaveFailure(blocks.Failure());
      return;
    }
    const uint32_t rate = sample.rate.value_or(m_rate);
    const std::string stem = SampleStem(sample);
    // The blocks are copied here, not moved as in SaveVag(), because the decode below still needs
    // them. With a header, a sample without a name takes its file stem.
    const std::vector<uint8_t> vag =
        header ? BuildHeaderedVag(blocks.Value(), rate, sample.name.empty() ? stem : sample.name)
               : blocks.Value();
    if (base::Status saved = SaveBytes(prefix + stem + ".VAG", vag); !saved) {
      ReportSaveFailure(saved.Failure());
      return;
    }
    // Each decode overwrites the shared buffer from its start, so the WAV takes just the values
    // counted for this sample.
    const DecodedSample decoded = DecodeSample(blocks.Value(), 0, pcm);
    const std::vector<uint8_t> wav =
        BuildLoopedWavFile(std::span<const int16_t>(pcm).first(decoded.samples), rate, decoded.loop_start);
    if (base::Status saved = SaveBytes(prefix + stem + ".WAV", wav); !saved) {
      ReportSaveFailure(saved.Failure());
      return;
    }
  }
}

} // namespace soundscope
