// The frame buffer viewer's side of framegrab's window: view depths and
// the palette, zoom, the selection, files and the emulator.

#include <algorithm>
#include <cctype>
#include <vector>

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include "framegrab/app/emulator_dialog.h"
#include "framegrab/app/emulator_fetch.h"
#include "framegrab/app/frame_view.h"
#include "framegrab/app/grab_window.h"
#include "framegrab/app/manual_snap_dialog.h"
#include "framegrab/app/palette_dialog.h"
#include "framegrab/app/picture_file.h"
#include "framegrab/app/window_ids.h"
#include "framegrab/core/decoded_image_file.h"
#include "framegrab/core/frame_source.h"
#include "framegrab/core/messages.h"
#include "framegrab/core/tim_file.h"
#include "platform/interactions.h"
#include "platform/menu_commands.h"
#include "platform/status_bar.h"

namespace framegrab {
namespace {

struct DepthCommand {
  unsigned id;
  const char* text;
  Qt::Key key;
  ViewDepth depth;
};
constexpr DepthCommand DEPTH_COMMANDS[] = {
    {CMD_VIEW_15, "View as 15-bit", Qt::Key_1, ViewDepth::Bits15},
    {CMD_VIEW_24, "View as 24-bit", Qt::Key_2, ViewDepth::Bits24},
    {CMD_VIEW_8, "View as 8-bit", Qt::Key_8, ViewDepth::Bits8},
    {CMD_VIEW_4, "View as 4-bit", Qt::Key_4, ViewDepth::Bits4},
};

QAction* Command(QMenu* menu, const char* text, unsigned id, const QKeySequence& key = {}) {
  QAction* action = platform::AddMenuCommand(menu, text, id);
  if (!key.isEmpty()) {
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  return action;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

QString FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace

void GrabWindow::AddViewerMenus(QMenu* command, QMenu* option) {
  command->addSeparator();
  Command(command, "Snap Selection", CMD_SNAP_SELECTION);
  Command(command, "Save Selection...", CMD_SAVE_SELECTION, QKeySequence::Save);
  command->addSeparator();
  Command(command, "Open File...", CMD_OPEN_FILE, QKeySequence::Open);
  m_images = platform::AddSubmenu(command, "Opened Images");
  for (unsigned i = 0; i < MAX_LISTED_IMAGES; ++i)
    platform::AddMenuCommand(m_images, QString(), CMD_FIRST_IMAGE + i);

  option->addSeparator();
  for (const DepthCommand& row : DEPTH_COMMANDS) Command(option, row.text, row.id, QKeySequence(row.key));
  Command(option, "Palette at X, Y...", CMD_CHOOSE_PALETTE, QKeySequence(Qt::Key_P));
  Command(option, "Mark Semi-Transparent Colours", CMD_MARK_SEMI_TRANSPARENT, QKeySequence(Qt::Key_T));
  option->addSeparator();
  QAction* zoom_in = Command(option, "Zoom In", CMD_ZOOM_IN);
  zoom_in->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
  zoom_in->setShortcutContext(Qt::WindowShortcut);
  Command(option, "Zoom Out", CMD_ZOOM_OUT, QKeySequence(Qt::Key_Minus));
  Command(option, "Zoom to Fit", CMD_ZOOM_FIT, QKeySequence(Qt::Key_F));
  QMenu* zoom = platform::AddSubmenu(option, "Zoom");
  for (int i = FrameView::MIN_ZOOM; i <= FrameView::MAX_ZOOM; ++i)
    Command(zoom, QString("%1x").arg(i).toUtf8().constData(), CMD_ZOOM_1 + static_cast<unsigned>(i - 1),
            i == 1 ? QKeySequence(Qt::Key_0) : QKeySequence());
  option->addSeparator();
  Command(option, "Frame Buffer from Emulator...", CMD_EMULATOR);
  Command(option, "Refresh", CMD_REFRESH, QKeySequence(Qt::Key_F5));

  // Items that show a state; UpdateViewerMenus sets their marks.
  std::vector<unsigned> marked = {CMD_MARK_SEMI_TRANSPARENT, CMD_ZOOM_FIT};
  for (const DepthCommand& row : DEPTH_COMMANDS) marked.push_back(row.id);
  for (unsigned i = 0; i < FrameView::MAX_ZOOM; ++i) marked.push_back(CMD_ZOOM_1 + i);
  for (unsigned id : marked) platform::FindMenuCommand(option, id)->setCheckable(true);

  m_refresh = new QTimer(this);
  connect(m_refresh, &QTimer::timeout, this, [this] {
    if (!FetchRunning()) RefreshFromEmulator();
  });
}

void GrabWindow::UpdateViewerMenus() {
  for (const DepthCommand& row : DEPTH_COMMANDS)
    platform::FindMenuCommand(m_menus, row.id)->setChecked(m_viewer.options.depth == row.depth);
  platform::FindMenuCommand(m_menus, CMD_MARK_SEMI_TRANSPARENT)
      ->setChecked(m_viewer.options.mark_semi_transparent);
  for (int i = FrameView::MIN_ZOOM; i <= FrameView::MAX_ZOOM; ++i)
    platform::FindMenuCommand(m_menus, CMD_ZOOM_1 + static_cast<unsigned>(i - 1))
        ->setChecked(m_view->Zoom() == i);
  platform::FindMenuCommand(m_menus, CMD_ZOOM_FIT)->setChecked(m_view->Zoom() == FrameView::ZOOM_FIT);
  m_images->menuAction()->setEnabled(!m_viewer.placed.empty());
  for (unsigned i = 0; i < MAX_LISTED_IMAGES; ++i) {
    QAction* item = platform::FindMenuCommand(m_images, CMD_FIRST_IMAGE + i);
    item->setVisible(i < m_viewer.placed.size());
    if (i < m_viewer.placed.size()) {
      const PlacedImage& image = m_viewer.placed[i];
      item->setText(QString("%1 (%2 at %3)")
                        .arg(QString::fromStdString(image.name), TimModeName(image.mode),
                             QString::fromStdString(RectText(image.image_rect))));
    }
  }
}

bool GrabWindow::RunViewerCommand(unsigned id) {
  for (const DepthCommand& row : DEPTH_COMMANDS)
    if (id == row.id) return SetViewDepth(row.depth);
  if (id >= CMD_ZOOM_1 && id < CMD_ZOOM_1 + FrameView::MAX_ZOOM) {
    SetZoom(static_cast<int>(id - CMD_ZOOM_1) + 1);
    return true;
  }
  if (id >= CMD_FIRST_IMAGE && id < CMD_FIRST_IMAGE + MAX_LISTED_IMAGES) {
    SelectImage(id - CMD_FIRST_IMAGE);
    return true;
  }
  switch (id) {
  case CMD_CHOOSE_PALETTE:
    ChoosePalette();
    return true;
  case CMD_MARK_SEMI_TRANSPARENT:
    SetMarkSemiTransparent(!m_viewer.options.mark_semi_transparent);
    return true;
  case CMD_ZOOM_IN:
    m_view->ZoomIn();
    return true;
  case CMD_ZOOM_OUT:
    m_view->ZoomOut();
    return true;
  case CMD_ZOOM_FIT:
    SetZoom(FrameView::ZOOM_FIT);
    return true;
  case CMD_SNAP_SELECTION:
    SnapSelection();
    return true;
  case CMD_SAVE_SELECTION:
    SaveSelection();
    return true;
  case CMD_OPEN_FILE:
    OpenFileCommand();
    return true;
  case CMD_EMULATOR:
    EmulatorCommand();
    return true;
  case CMD_REFRESH:
    RefreshFromEmulator();
    return true;
  default:
    return false;
  }
}

void GrabWindow::TellError(const std::string& text) {
  m_ui.MessageBox(this, std::string(messages::CAPTION), text, platform::Buttons::Ok);
}

bool GrabWindow::ShowDecoded(const DecodeOptions& options, bool tell) {
  const base::Status decoded = DecodeRect(m_viewer.frame, m_viewer.shown, options, m_decoded);
  if (!decoded) {
    if (tell) TellError(decoded.Failure().Message());
    return false;
  }
  m_viewer.options = options;
  if (options.depth == ViewDepth::Bits4 || options.depth == ViewDepth::Bits8)
    m_viewer.indexed_depth = options.depth;
  m_image = QImage(reinterpret_cast<const uchar*>(m_decoded.pixels.data()), static_cast<int>(m_decoded.width),
                   static_cast<int>(m_decoded.height), static_cast<qsizetype>(m_decoded.width) * 4,
                   QImage::Format_RGB32)
                .copy(); // every pixel opaque: the window never asks for transparent ones
  // What Save to BMP writes: the picture as shown, in a buffer still large
  // enough for the largest snap.
  Picture shown = PictureFromDecoded(m_decoded);
  if (shown.pixels.size() < MAX_SNAP_BYTES) shown.pixels.resize(MAX_SNAP_BYTES, 0);
  m_picture = std::move(shown);
  m_view->SetPicture(m_image);
  FitWindow();
  UpdateViewerMenus();
  return true;
}

bool GrabWindow::SetViewDepth(ViewDepth depth) {
  DecodeOptions options = m_viewer.options;
  options.depth = depth;
  // The selection stays on the same words.
  const FrameRect selected = m_view->Selection().isEmpty() ? FrameRect{} : SelectedRect();
  if (!ShowDecoded(options)) return false;
  if (selected.width != 0) {
    const PixelRect pixels = m_viewer.PixelsOfRect(selected);
    m_view->SetSelection(QRect(pixels.x, pixels.y, pixels.width, pixels.height));
  }
  return true;
}

bool GrabWindow::SetPalette(uint32_t x, uint32_t y) {
  DecodeOptions options = m_viewer.options;
  if (options.depth != ViewDepth::Bits4 && options.depth != ViewDepth::Bits8)
    options.depth = m_viewer.indexed_depth;
  // A palette begins at a multiple of 16 words and lies on one line.
  const uint32_t entries = PaletteEntries(options.depth);
  options.clut_x = std::min(x & ~15u, FRAME_BUFFER_WORDS_ACROSS - entries);
  options.clut_y = y;
  const FrameRect selected = m_view->Selection().isEmpty() ? FrameRect{} : SelectedRect();
  if (!ShowDecoded(options)) return false;
  if (selected.width != 0) {
    const PixelRect pixels = m_viewer.PixelsOfRect(selected);
    m_view->SetSelection(QRect(pixels.x, pixels.y, pixels.width, pixels.height));
  }
  SetInfo(QString("Palette at %1,%2").arg(options.clut_x).arg(options.clut_y));
  return true;
}

void GrabWindow::ChoosePalette() {
  const auto chosen =
      PaletteDialog::Ask(this, PalettePosition{m_viewer.options.clut_x, m_viewer.options.clut_y});
  if (chosen) SetPalette(chosen->x, chosen->y);
}

void GrabWindow::SetMarkSemiTransparent(bool mark) {
  DecodeOptions options = m_viewer.options;
  options.mark_semi_transparent = mark;
  ShowDecoded(options);
}

void GrabWindow::SetZoom(int zoom) {
  m_view->SetZoom(zoom);
  FitWindow();
  UpdateViewerMenus();
}

void GrabWindow::FitWindow() {
  const QSize picture(std::max(m_image.width(), MIN_CLIENT_WIDTH),
                      std::max(m_image.height(), MIN_CLIENT_HEIGHT));
  // Room the screen leaves for the picture once the frame, menu bar and
  // status bar are counted.
  QSize room(16384, 16384);
  if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const QSize frame = frameGeometry().size() - geometry().size();
    room = screen->availableGeometry().size() - frame -
           QSize(0, m_menus->sizeHint().height() + m_status->height());
    room = room.expandedTo(QSize(MIN_CLIENT_WIDTH, MIN_CLIENT_HEIGHT));
  }
  if (m_view->Zoom() == 1) {
    // Where one scroll bar is needed, the window grows by its width when
    // the screen has room, so that the other is not needed as well.
    QSize fitted = picture.boundedTo(room);
    const int bar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    if (picture.width() > fitted.width()) fitted.setHeight(std::min(room.height(), fitted.height() + bar));
    if (picture.height() > fitted.height()) fitted.setWidth(std::min(room.width(), fitted.width() + bar));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_view->setFixedSize(fitted);
    return;
  }
  if (layout()->sizeConstraint() != QLayout::SetFixedSize) return;
  // Leaving 1x: the user may resize the window from now on; it grows to
  // show the zoomed picture as far as the screen allows.
  const QSize wanted =
      m_view->ZoomedSize().expandedTo(QSize(MIN_CLIENT_WIDTH, MIN_CLIENT_HEIGHT)).boundedTo(room);
  // The window's own size may not have followed the view's yet.
  const int chrome_height = m_menus->sizeHint().height() + m_status->height();
  layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
  m_view->setMinimumSize(MIN_CLIENT_WIDTH / 2, MIN_CLIENT_HEIGHT / 2);
  m_view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(wanted.width(), wanted.height() + chrome_height);
  // Grown, it stays on the screen.
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const int dx = std::min(0, area.right() - frame.right());
    const int dy = std::min(0, area.bottom() - frame.bottom());
    if (dx != 0 || dy != 0)
      move(pos() + QPoint(std::max(dx, area.left() - frame.left()), std::max(dy, area.top() - frame.top())));
  }
}

void GrabWindow::ShowHover(std::optional<FramePoint> point) {
  if (!point) {
    m_status->SetText(POSITION_PART, m_info, platform::STATUS_NO_BORDERS);
    return;
  }
  const uint16_t word = m_viewer.WordAt(*point);
  m_status->SetText(
      POSITION_PART,
      QString("X %1 Y %2 = %3").arg(point->x).arg(point->y).arg(word, 4, 16, QChar('0')).toUpper(),
      platform::STATUS_NO_BORDERS);
}

void GrabWindow::SetInfo(const QString& text) {
  m_info = text;
  m_status->SetText(POSITION_PART, m_info, platform::STATUS_NO_BORDERS);
}

FrameRect GrabWindow::SelectedRect() const {
  const QRect selection = m_view->Selection();
  if (selection.isEmpty()) return m_viewer.shown;
  return m_viewer.RectOfPixels(
      PixelRect{selection.x(), selection.y(), selection.width(), selection.height()});
}

void GrabWindow::SnapSelection() {
  const FrameRect rect = SelectedRect();
  const SnapRequest request = SnapRequestFor(rect, m_viewer.options.depth);
  if (m_viewer.options.depth == ViewDepth::Bits4 || m_viewer.options.depth == ViewDepth::Bits8)
    m_snap_keeps_depth = m_viewer.options.depth;
  if (!StartSnap(&request)) m_snap_keeps_depth.reset();
}

void GrabWindow::SaveSelection() {
  platform::FileRequest request;
  request.save = true;
  request.title = "Save Selection";
  request.filters = {
      {"PNG file (*.png)", "*.png"}, {"BMP file (*.bmp)", "*.bmp"}, {"TIM file (*.tim)", "*.tim"}};
  request.default_extension = "png";
  request.overwrite_prompt = true;
  const auto path = m_ui.ChooseFile(this, request);
  if (!path) return;
  const FrameRect rect = SelectedRect();
  const std::string name = Lower(*path);
  base::Status saved;
  if (name.ends_with(".tim")) {
    const auto tim = TimFromFrame(m_viewer.frame, rect, m_viewer.options.depth, m_viewer.options.clut_x,
                                  m_viewer.options.clut_y);
    saved = tim ? WriteTimFile(*path, *tim) : base::Status(tim.Failure());
  } else {
    DecodedImage image;
    saved = DecodeRect(m_viewer.frame, rect, m_viewer.options, image);
    if (saved) saved = SavePictureFile(*path, PictureFromDecoded(image));
  }
  if (!saved) TellError(saved.Failure().Message());
}

void GrabWindow::TakeFrame(FrameBuffer frame, const QString& info) {
  const ViewerState old = m_viewer;
  m_viewer.frame = std::move(frame);
  m_viewer.placed.clear();
  m_viewer.shown = WHOLE_FRAME_BUFFER;
  if (!ShowDecoded(m_viewer.options)) {
    m_viewer = old;
    return;
  }
  SetInfo(info);
}

bool GrabWindow::OpenFile(const std::string& path) {
  auto source = OpenFrameFile(path);
  if (!source) {
    TellError(source.Failure().Message());
    return false;
  }
  if (!source->tim) {
    TakeFrame(std::move(source->frame), QString("%1: frame buffer dump").arg(FileName(path)));
    return true;
  }
  const TimImage& tim = *source->tim;
  const ViewerState old = m_viewer;
  PlaceOnCanvas(m_viewer, tim, FileName(path).toStdString());
  m_viewer.shown = WHOLE_FRAME_BUFFER;
  DecodeOptions options = TimDecodeOptions(tim);
  options.mark_semi_transparent = m_viewer.options.mark_semi_transparent;
  if (!ShowDecoded(options)) {
    m_viewer = old;
    return false;
  }
  SelectImage(m_viewer.placed.size() - 1);
  SetInfo(QString("%1: %2 TIM at %3")
              .arg(FileName(path), TimModeName(tim.mode), QString::fromStdString(RectText(tim.image_rect))));
  return true;
}

void GrabWindow::OpenFileCommand() {
  platform::FileRequest request;
  request.title = "Open File";
  request.filters = {{"Frame buffer dumps and TIM files (*.bin *.raw *.tim)", "*.bin;*.raw;*.tim"},
                     {"ALL FILES(*.*)", "*.*"}};
  request.must_exist = true;
  const auto path = m_ui.ChooseFile(this, request);
  if (path) OpenFile(*path);
}

void GrabWindow::SelectImage(size_t index) {
  if (index >= m_viewer.placed.size()) return;
  const PlacedImage& image = m_viewer.placed[index];
  DecodeOptions options = m_viewer.options;
  options.depth = TimViewDepth(image.mode);
  if (image.has_clut) {
    options.clut_x = image.clut_rect.x;
    options.clut_y = image.clut_rect.y;
  }
  if (!ShowDecoded(options)) return;
  const PixelRect pixels = m_viewer.PixelsOfRect(image.image_rect);
  m_view->SetSelection(QRect(pixels.x, pixels.y, pixels.width, pixels.height));
  m_view->EnsureVisible(m_view->Selection());
}

void GrabWindow::EmulatorCommand() {
  const auto chosen = EmulatorDialog::Ask(this, m_settings);
  if (!chosen) return;
  m_settings = *chosen;
  const base::Status saved = SaveViewerSettings(m_settings);
  if (!saved) TellError(saved.Failure().Message());
  m_refresh->stop();
  if (m_settings.refresh_seconds > 0) m_refresh->start(static_cast<int>(m_settings.refresh_seconds) * 1000);
  RefreshFromEmulator();
}

void GrabWindow::RefreshFromEmulator() {
  m_fetch->Start(m_settings.emulator_url,
                 [this](base::Result<std::vector<uint8_t>> fetched) { OnFetched(std::move(fetched)); });
}

bool GrabWindow::FetchRunning() const { return m_fetch->Running(); }

void GrabWindow::SetFetchTimeLimit(int ms) { m_fetch->SetTimeLimit(ms); }

void GrabWindow::OnFetched(base::Result<std::vector<uint8_t>> fetched) {
  base::Result<FrameBuffer> frame =
      fetched ? FrameBufferFromDump(*fetched) : base::Result<FrameBuffer>(fetched.Failure());
  if (!frame) {
    // A refresh that fails stops refreshing, so that the message comes once.
    m_refresh->stop();
    TellError(frame.Failure().Message());
    return;
  }
  TakeFrame(std::move(*frame), QString::fromStdString(m_settings.emulator_url));
}

} // namespace framegrab
