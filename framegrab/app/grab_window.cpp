/*
 * Builds the main window and runs its snaps. A command reaches OnCommand, and a snap goes from
 * StartSnap, which claims the link and starts a detached worker, to FinishSnap, which the worker
 * posts back to the UI thread. The worker fills m_spare and FinishSnap swaps the result into
 * m_picture, from which ShowPicture makes the image on screen. The claim bars a second snap until
 * FinishSnap is through, while m_worker_running tells the destructor when the worker has stopped
 * using the window.
 */
#include "framegrab/app/grab_window.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <system_error>
#include <thread>

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "common/choose_file_name.h"
#include "common/menu_items.h"
#include "common/progress_display.h"
#include "framegrab/app/emulator_fetch.h"
#include "framegrab/app/frame_view.h"
#include "framegrab/app/manual_snap_dialog.h"
#include "framegrab/app/picture_file.h"
#include "framegrab/app/window_ids.h"
#include "framegrab/core/messages.h"
#include "framegrab/core/snap.h"
#include "link/comms.h"
#include "link/dialog/port_dialog.h"
#include "link/dialog/port_title.h"
#include "link/dialog/start_check.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/dib.h"
#include "platform/input_hook.h"
#include "platform/interactions.h"
#include "platform/menu_commands.h"
#include "platform/status_bar.h"
#include "platform/timers.h"

namespace framegrab {
namespace {

// The window background outside the picture (the classic inactive border grey).
constexpr QRgb BACKGROUND = qRgb(212, 208, 200);

// The span is cut to the smaller of the size the header implies and the bytes held, so a short
// buffer is not read past its end. A failed conversion gives a null image, for which the view
// paints just its background.
QImage ImageOf(const Picture& picture) {
  const auto info = InfoHeader(picture);
  const auto bits =
      std::span(picture.pixels).first(std::min<size_t>(picture.ImageSize(), picture.pixels.size()));
  return platform::DibToImage(info, bits).value_or(QImage());
}

} // namespace

// The order matters: the view and the status bar must exist before the progress display, the input
// hooks and the callbacks that use them, and the first ShowPicture comes after all of these.
GrabWindow::GrabWindow(comms::LinkRecord& link, platform::Interactions& ui, std::string save_path,
                       std::function<void()> on_closed)
    : m_link(link), m_ui(ui), m_save_path(std::move(save_path)), m_on_closed(std::move(on_closed)),
      m_picture(InitialPicture()), m_spare(std::make_unique<SnapBuffers>()),
      m_timers(std::make_unique<platform::Timers>()) {
  setObjectName(WINDOW_CLASS_NAME);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  // Menu 103.
  m_menus = new QMenuBar(this);
  m_menus->setObjectName(QString::number(MENU_ID));
  QMenu* command = platform::AddSubmenu(m_menus, "Command");
  platform::AddMenuCommand(command, "AutoSnap", CMD_AUTOSNAP);
  platform::AddMenuCommand(command, "Manual Snap", CMD_MANUAL_SNAP);
  platform::AddMenuCommand(command, "Save to BMP", CMD_SAVE_BMP);
  QMenu* option = platform::AddSubmenu(m_menus, "Option");
  platform::AddMenuCommand(option, "Setting Port", CMD_SETTING_PORT);
  AddViewerMenus(command, option);
  // One handler serves the window's own items and the viewer's; OnCommand tells them apart by id.
  platform::ConnectMenuCommands(m_menus, [this](unsigned id) { OnCommand(id); });
  setMenuBar(m_menus);

  // The picture over the status bar; the window is exactly as large as
  // they are, whatever the frame around it.
  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_view = new FrameView(client);
  m_view->setAutoFillBackground(true);
  QPalette palette = m_view->palette();
  palette.setColor(QPalette::Window, QColor(BACKGROUND));
  m_view->setPalette(palette);
  m_view->setFocusPolicy(Qt::StrongFocus);
  column->addWidget(m_view);
  m_status = new platform::StatusBar(client);
  m_status->setObjectName(QString::number(STATUS_BAR_ID));
  // Fixed now, so that the height is already right when the progress bar is placed with it below,
  // before the first layout.
  m_status->setFixedHeight(m_status->sizeHint().height());
  m_status->SetParts({STATUS_PART_RIGHT_EDGES[0], STATUS_PART_RIGHT_EDGES[1], STATUS_PART_RIGHT_EDGES[2]});
  m_status->SetText(0, QString(), platform::STATUS_NO_BORDERS);
  m_status->SetText(1, QString(), platform::STATUS_NO_BORDERS);
  m_status->SetText(POSITION_PART, QString(), platform::STATUS_NO_BORDERS);
  column->addWidget(m_status);
  setCentralWidget(client);
  // Ties the window to the size hint of its contents, so it follows the picture's size instead of
  // being dragged to another.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // The bar reaches down to the bottom of status part 0.
  const int part_bottom = m_status->height();
  // The display is given the addresses of the link's two progress counters, which the link keeps
  // for longer than this window lives.
  m_progress = std::make_unique<common::ProgressDisplay>(*m_status, PROGRESS_PART, *m_timers, 0, part_bottom,
                                                         &m_link.progress_total, &m_link.progress_done);

  // The same hook goes on both widgets, so a right click or Esc works over the picture and over
  // the status bar.
  for (QWidget* widget : {static_cast<QWidget*>(m_view), static_cast<QWidget*>(m_status)})
    platform::InstallInputHook(widget, [this](const platform::InputEvent& input) { return OnInput(input); });

  auto* copy = new QAction(this);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WindowShortcut);
  connect(copy, &QAction::triggered, this, [this] { CopyToClipboard(); });
  addAction(copy);

  // The dialog and the window share m_request; StartSnap copies it, so later edits in the dialog
  // don't reach a snap under way.
  m_manual = std::make_unique<ManualSnapDialog>(m_request, m_ui, [this] { StartSnap(&m_request); });
  // Offers the selected rectangle, or the whole picture when nothing is selected, at the depth now
  // viewed.
  m_manual->SetAreaSource([this]() -> std::optional<SnapRequest> {
    return SnapRequestFor(SelectedRect(), m_viewer.options.depth);
  });
  // The view speaks in picture pixels; the viewer state turns them into frame buffer positions,
  // which the status text and the palette choice work with.
  m_view->on_hover = [this](std::optional<QPoint> at) {
    ShowHover(at ? std::optional(m_viewer.FramePointOf(at->x(), at->y())) : std::nullopt);
  };
  m_view->on_shift_click = [this](QPoint at) {
    const FramePoint point = m_viewer.FramePointOf(at.x(), at.y());
    SetPalette(point.x, point.y);
  };
  m_view->on_zoom = [this] {
    FitWindow();
    UpdateViewerMenus();
  };
  m_view->on_drop = [this](const QString& path) { OpenFile(path.toStdString()); };
  m_fetch = std::make_unique<EmulatorFetch>();
  m_settings = LoadViewerSettings();
  ShowPicture();
  UpdateViewerMenus();
  m_view->setFocus();
  // A damaged settings file is told before the first snap; the title names the port.
  comms::CheckPortSettingsAtStart(m_link, m_ui, this, std::string(messages::CAPTION));
  setWindowTitle(comms::PortTitle(WINDOW_TITLE, m_link));
}

// The acquire load pairs with the worker's release store: once the loop reads false, the worker's
// writes to the spare buffers are complete and the members can be destroyed.
GrabWindow::~GrabWindow() {
  // The worker holds the link and the spare buffers: cancel it and wait
  // until it has let go. A transfer fails soon after the cancel flags are
  // set; they are set again in case a new command of the snap cleared them.
  while (m_worker_running.load(std::memory_order_acquire)) {
    m_link.cancel[0] = 1;
    m_link.cancel[1] = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The fetch and the dialog hold callbacks into this window, so they go while the other members
  // still exist.
  m_fetch.reset();
  m_manual.reset();
  m_progress.reset();
}

// The handler is moved out and cleared before it is called, so a second close event, even one
// raised from inside the handler, does not run it again.
void GrabWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  m_manual->hide();
  if (m_on_closed) {
    auto on_closed = std::move(m_on_closed);
    m_on_closed = nullptr;
    on_closed();
  }
}

void GrabWindow::OnCommand(unsigned id) {
  switch (id) {
  case CMD_AUTOSNAP:
    AutoSnap();
    break;
  case CMD_MANUAL_SNAP:
    OpenManualSnap();
    break;
  case CMD_SAVE_BMP:
    SaveToBmp();
    break;
  case CMD_SETTING_PORT:
    SettingPort();
    break;
  default:
    RunViewerCommand(id);
    break;
  }
}

// Returns true for input dealt with here. The right click pops up the first menu of the bar,
// Command.
bool GrabWindow::OnInput(const platform::InputEvent& input) {
  if (input.kind == platform::InputKind::RightButtonDown) {
    common::ShowPopupMenuAtCursor(this, m_menus, 0);
    return true;
  }
  if (input.kind == platform::InputKind::KeyDown && input.virtual_key == platform::key::ESCAPE) {
    // Whether or not a snap runs; the link fails the transfer under way.
    m_link.cancel[0] = 1;
    m_link.cancel[1] = 1;
    return true;
  }
  return false;
}

void GrabWindow::AutoSnap() { StartSnap(nullptr); }

void GrabWindow::OpenManualSnap() { m_manual->Open(); }

// Asks the link, not m_worker_running: the marker stays set after the worker has ended, until
// FinishSnap drops the claim.
bool GrabWindow::SnapRunning() const { return m_link.busy.load() != 0; }

// The claim comes first, so a refused start changes nothing. A null `manual` is passed on to Snap
// as null.
bool GrabWindow::StartSnap(const SnapRequest* manual) {
  auto claim = comms::LinkClaim::Try(m_link);
  if (!claim) return false;
  m_claim.emplace(std::move(*claim));
  m_progress->Start();
  // Set before the thread exists. If the worker set it itself, the destructor could read false
  // while the thread was starting, and a store made after the start could overwrite the worker's
  // final false.
  m_worker_running.store(true, std::memory_order_release);
  // A copy, because `manual` may point at m_request, which can change while the worker runs.
  const std::optional<SnapRequest> request = manual ? std::optional(*manual) : std::nullopt;
  try {
    std::thread([this, request] {
      const auto taken = Snap(m_link, request ? &*request : nullptr, *m_spare);
      const bool ok = taken.Ok();
      const SnapArea area = ok ? *taken : SnapArea{};
      // A failed snap ends silently: the old picture stays.
      platform::PostToUi(this, [this, ok, area] { FinishSnap(ok, area); });
      // The worker's last use of the window. The destructor may go on as soon as this is seen, so
      // nothing that touches `this` may be placed after it.
      m_worker_running.store(false, std::memory_order_release);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: as a snap that failed at once.
    m_worker_running.store(false, std::memory_order_release);
    // Called directly, as this is the UI thread already; it stops the progress display and drops
    // the claim so that the next snap can start. The caller still gets true.
    FinishSnap(false, SnapArea{});
  }
  return true;
}

// Runs on the UI thread. The wish to keep a depth is taken and cleared even for a failed snap, so
// it can't carry over to the next one.
void GrabWindow::FinishSnap(bool ok, SnapArea area) {
  const std::optional<ViewDepth> keep = m_snap_keeps_depth;
  m_snap_keeps_depth.reset();
  if (ok) {
    // The old picture's buffer becomes the spare one for the next snap. The worker had finished
    // with it before it posted this call.
    std::swap(m_picture, m_spare->picture);
    // A selection of the old picture means nothing in the new one.
    m_view->SetSelection(QRect());
    // The words go into the frame buffer too, so that the picture can be
    // looked at at other depths.
    m_viewer.shown = PasteSnap(m_viewer.frame, area, m_spare->received);
    m_viewer.options.depth = area.depth == DEPTH_24 ? ViewDepth::Bits24 : ViewDepth::Bits15;
    // The snap's own depth is set first. If another was to be kept, the pasted words are decoded
    // at that depth, without a message on failure; then the picture as snapped is shown instead.
    const bool decoded = keep && [&] {
      DecodeOptions options = m_viewer.options;
      options.depth = *keep;
      return ShowDecoded(options, false);
    }();
    if (!decoded) ShowPicture();
    SetInfo(QString("Snapped %1,%2 %3x%4 at %5 bits")
                .arg(area.x)
                .arg(area.y)
                .arg(area.width)
                .arg(area.height)
                .arg(area.depth == DEPTH_24 ? 24 : 15));
    UpdateViewerMenus();
  }
  m_progress->Stop();
  // Released last: until here StartSnap refuses, so no new worker can write to the spare buffers
  // while they are being swapped and read.
  m_claim.reset();
}

void GrabWindow::ShowPicture() {
  m_image = ImageOf(m_picture);
  m_view->SetPicture(m_image);
  FitWindow();
  m_view->viewport()->update();
}

// Writes the whole current picture, whatever the zoom or selection. The chosen name stays in
// m_save_path and is proposed next time; a cancelled dialog writes nothing.
void GrabWindow::SaveToBmp() {
  const common::FilterPair filter{messages::SAVE_FILTER_TEXT, messages::SAVE_FILTER_PATTERN};
  if (!common::ChooseFileName(m_ui, this, messages::SAVE_TITLE, {}, &filter, m_save_path,
                              messages::SAVE_EXTENSION, common::CHOOSE_ASK_OVERWRITE, true))
    return;
  const auto saved = SavePictureFile(m_save_path, m_picture);
  if (!saved)
    m_ui.MessageBox(this, std::string(messages::CAPTION), saved.Failure().Message(), platform::Buttons::Ok);
}

void GrabWindow::SettingPort() {
  comms::DialogBoxComms(m_link, 0);
  // Rebuilt after the dialog, since the port named in the title may have changed.
  setWindowTitle(comms::PortTitle(WINDOW_TITLE, m_link));
}

// Copies the whole image at its natural size, not the zoomed view or the selection.
void GrabWindow::CopyToClipboard() { platform::SetClipboardImage(m_image); }

} // namespace framegrab
