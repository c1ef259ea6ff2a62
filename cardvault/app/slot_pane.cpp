/*
 * Fills a list with a card's live and deleted saves, sorts it on header clicks and animates the
 * icons. ShowListing stores the records and adds the rows through AddRow, which tags each with a
 * key; sorting moves rows but not keys, so the way from a row to its save or icon goes through the
 * key. IconOf takes the images from a save's header, Scale makes pixmaps of them, and Animate puts
 * the current one on its row. ShowIcons draws the icons at once and decides whether the timer for
 * Animate runs.
 */
#include "cardvault/app/slot_pane.h"

#include <algorithm>

#include <QHeaderView>
#include <QResizeEvent>
#include <QTreeWidget>

#include "cardvault/app/icon_image.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/icon.h"
#include "cardvault/core/icon_animation.h"
#include "cardvault/core/save_header.h"
#include "cardvault/core/save_identity.h"
#include "platform/fonts.h"
#include "platform/input_hook.h"
#include "platform/shift_jis.h"

namespace cardvault {
namespace {

enum Column {
  COLUMN_NAME = 0,
  COLUMN_TITLE = 1,
  COLUMN_SIZE = 2,
  COLUMN_PRODUCT = 3,
  COLUMN_REGION = 4,
  COLUMN_COUNT = 5
};

// The key of the row an item shows (see m_icons).
constexpr int KEY_ROLE = Qt::UserRole;
constexpr int BLOCKS_ROLE = Qt::UserRole + 1;

// The icon animation's tick: a frame change is seen within it.
constexpr unsigned ANIMATION_TICK_MS = 1000 / VBLANKS_PER_SECOND * 2;

QString FromShiftJis(const std::string& bytes) {
  return QString::fromStdString(platform::ShiftJisToUtf8(bytes));
}

// Sorts the size column by its number, and keeps live saves before deleted
// ones whatever the column.
class SaveItem final : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    // Compared as text, "15" would come before "2"; the numbers stored under BLOCKS_ROLE put 2
    // first.
    if (column == COLUMN_SIZE) return data(column, BLOCKS_ROLE).toUInt() < other.data(column, BLOCKS_ROLE).toUInt();
    return text(column).localeAwareCompare(other.text(column)) < 0;
  }
};

} // namespace

SlotPane::SlotPane(QWidget* parent) : QWidget(parent) {
  m_list = new QTreeWidget(this);
  m_list->setObjectName(QString::number(LIST_ID));
  m_list->setGeometry(0, 0, LIST_WIDTH, LIST_HEIGHT);
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt's own sorting stays off so that a new row lands at the end: ShowListing relies on that when
  // it takes the last item as the one just added. Sorting is done by the click handler below and
  // at the end of ShowListing.
  m_list->setSortingEnabled(false);
  m_list->setUniformRowHeights(true);
  m_list->setIconSize(QSize(16, 16));
  m_list->setFont(platform::JapaneseFont(true, LIST_FONT_POINTS));
  m_list->setColumnCount(COLUMN_COUNT);
  m_list->setHeaderLabels({"File Name", "Comments", "Size", "Product Code", "Region"});
  m_list->headerItem()->setTextAlignment(COLUMN_SIZE, Qt::AlignCenter);
  m_list->header()->setStretchLastSection(false);
  m_list->setColumnWidth(COLUMN_NAME, COLUMN_NAME_WIDTH);
  m_list->setColumnWidth(COLUMN_TITLE, COLUMN_TITLE_WIDTH);
  m_list->setColumnWidth(COLUMN_SIZE, COLUMN_SIZE_WIDTH);
  m_list->setColumnWidth(COLUMN_PRODUCT, COLUMN_PRODUCT_WIDTH);
  m_list->setColumnWidth(COLUMN_REGION, COLUMN_REGION_WIDTH);
  // A click on a header sorts by that column; a second click turns the
  // order round. The list starts in card order.
  m_list->header()->setSectionsClickable(true);
  connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    // Worked out before m_sort_column takes the new column, since it compares with the old one.
    // Three clicks on one column give ascending, descending, ascending; a click on another column
    // starts at ascending again.
    m_sort_order = column == m_sort_column && m_sort_order == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                 : Qt::AscendingOrder;
    m_sort_column = column;
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setSortIndicator(column, m_sort_order);
    m_list->sortItems(column, m_sort_order);
  });
  platform::InstallInputHook(m_list, [this](const platform::InputEvent& input) {
    return m_on_input ? m_on_input(input) : false;
  });
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (m_on_selection) m_on_selection(SelectedRow());
  });
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    const int key = item ? item->data(0, KEY_ROLE).toInt() : -1;
    // Deleted saves have negative keys, so a double-click on one does nothing here. The -1 of a
    // missing item is also the first deleted save's key, and the same test stops both.
    if (m_on_activated && key >= 0 && static_cast<size_t>(key) < m_records.size()) m_on_activated(key);
  });

  // The status bar keeps the window's own font: its texts are ASCII, and
  // the list's fixed-pitch font would only make them wider.
  m_status = new platform::StatusBar(this);
  m_status->setObjectName(QString::number(STATUS_BAR_ID));
  m_status->SetParts({std::begin(STATUS_PART_EDGES), std::end(STATUS_PART_EDGES)});
  const int status_height = m_status->sizeHint().height();
  m_status->setGeometry(0, CLIENT_HEIGHT_ABOVE_STATUS, CLIENT_WIDTH, status_height);
  m_status->SetText(1, QString());
  m_status->SetText(PROGRESS_PART, QString(), platform::STATUS_NO_BORDERS);
  // The blocks sit at the right end of the message part, which messages
  // (short, left-aligned) leave free.
  m_blocks = new QLabel(m_status);
  m_blocks->setObjectName(QString::number(BLOCKS_LABEL_ID));
  m_blocks->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The label lies on top of the status bar, so mouse events go through it to the bar.
  m_blocks->setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(CLIENT_WIDTH, CLIENT_HEIGHT_ABOVE_STATUS + status_height);
  setMinimumSize(CLIENT_WIDTH / 2, CLIENT_HEIGHT_ABOVE_STATUS / 2 + status_height);
  // A widget not yet shown gets its resize event later, so the label needs its first place here.
  PlaceBlocks();
  // All icons count their frames from this one moment, and a new listing does not reset it, so
  // icons with the same flag change in step.
  m_animation_start = std::chrono::steady_clock::now();
}

QSize SlotPane::sizeHint() const {
  return {CLIENT_WIDTH, CLIENT_HEIGHT_ABOVE_STATUS + m_status->sizeHint().height()};
}

void SlotPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // At the first size these are today's places: the list with its margin
  // on the right and below, the status bar along the bottom.
  const int status_height = m_status->height();
  const int width = event->size().width();
  const int height = event->size().height();
  // The margins are the differences of the first sizes: 662 - 654 = 8 pixels on the right and 288
  // - 276 = 12 below. A pane 800 wide gets a list 792 wide.
  m_list->setGeometry(0, 0, width - (CLIENT_WIDTH - LIST_WIDTH),
                      height - status_height - (CLIENT_HEIGHT_ABOVE_STATUS - LIST_HEIGHT));
  m_status->setGeometry(0, height - status_height, width, status_height);
  PlaceBlocks();
}

void SlotPane::PlaceBlocks() {
  const QRect part = m_status->PartRect(1);
  // The label takes the right half of the part, less 4 pixels at the right end: in a part 480 wide
  // it starts 240 in and is 236 wide.
  m_blocks->setGeometry(part.adjusted(part.width() / 2, 1, -4, -1));
}

void SlotPane::ShowSlot(uint8_t slot) { m_status->SetText(0, QString("   slot%1").arg(slot + 1)); }

void SlotPane::ShowBlocks() {
  // Tells a card that was listed and holds no saves, which shows 0 used, from no listing at all,
  // which shows nothing.
  if (!m_listed) {
    m_blocks->clear();
    return;
  }
  // Without the limit, a count above CARD_DATA_BLOCKS would make the unsigned subtraction below
  // wrap round to a huge number of free blocks.
  const uint32_t used = std::min<uint32_t>(m_used_blocks, base::CARD_DATA_BLOCKS);
  m_blocks->setText(QString("%1 used, %2 free").arg(used).arg(base::CARD_DATA_BLOCKS - used));
}

// Sort column, sort order and icon scale are left as they are, so the next listing comes up the
// way the user last set the list.
void SlotPane::Clear() {
  ++m_serial;
  m_list->clear();
  m_records.clear();
  m_deleted = {};
  m_icons.clear();
  m_used_blocks = 0;
  m_listed = false;
  m_timers.Kill(ICON_TIMER_ID);
  ShowBlocks();
}

void SlotPane::AddRow(int key, const std::string& name, const std::string& title, uint32_t blocks,
                      std::span<const uint8_t> header, uint32_t frames, bool deleted) {
  auto* item = new SaveItem(m_list);
  item->setData(0, KEY_ROLE, key);
  item->setText(COLUMN_NAME, FromShiftJis(name));
  item->setText(COLUMN_TITLE, FromShiftJis(title));
  item->setText(COLUMN_SIZE, QString::number(blocks));
  item->setData(COLUMN_SIZE, BLOCKS_ROLE, blocks);
  item->setTextAlignment(COLUMN_SIZE, Qt::AlignCenter);
  item->setText(COLUMN_PRODUCT, QString::fromStdString(ProductCodeOf(name)));
  item->setText(COLUMN_REGION, QString::fromUtf8(RegionOf(name).data(), static_cast<int>(RegionOf(name).size())));
  if (deleted) {
    const QBrush grey = palette().brush(QPalette::Disabled, QPalette::Text);
    for (int c = 0; c < COLUMN_COUNT; ++c) item->setForeground(c, grey);
  }
  // A row without a full header, such as the empty span ShowListing passes when it has none, gets
  // no entry in m_icons. The row itself stays, and the icon code passes over it.
  if (header.size() < ICON_HEADER_READ) return;
  m_icons.emplace_back(key, IconOf(header, frames, deleted));
}

SlotPane::RowIcon SlotPane::IconOf(std::span<const uint8_t> header, uint32_t frames, bool deleted) const {
  RowIcon icon;
  icon.flag = header[HEADER_ICON_FLAG];
  // The smaller count wins: a listing asks for 1 frame of a live save and gets one even if the
  // flag counts more.
  for (QImage& image : IconImages(header, std::min(frames, IconFrameCount(icon.flag)))) {
    if (deleted) image = image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB888);
    icon.images.push_back(std::move(image));
  }
  Scale(icon);
  return icon;
}

// A live save's key is its index, so the index finds the icon wherever sorting put the row. An
// index without an icon entry changes nothing.
void SlotPane::CompleteIcon(size_t index, const IconHeader& header) {
  const int key = static_cast<int>(index);
  for (auto& [k, icon] : m_icons) {
    if (k != key) continue;
    icon = IconOf(header, static_cast<uint32_t>(MAX_ICON_FRAMES), false);
    // The timer starts when this is the first icon with frames to change.
    ShowIcons(m_icons_shown);
    return;
  }
}

int SlotPane::HeldFrames(int row) const {
  QTreeWidgetItem* item = m_list->topLevelItem(row);
  if (!item) return 0;
  const int key = item->data(0, KEY_ROLE).toInt();
  for (const auto& [k, icon] : m_icons)
    if (k == key) return static_cast<int>(icon.images.size());
  return 0;
}

void SlotPane::ShowListing(std::vector<DirectoryRecord> records, const std::vector<IconHeader>& icons,
                           uint32_t used_blocks, bool show_icons, DeletedListing deleted) {
  ++m_serial;
  m_list->clear();
  m_icons.clear();
  m_records = std::move(records);
  m_deleted = std::move(deleted);
  m_used_blocks = used_blocks;
  m_listed = true;
  for (size_t i = 0; i < m_records.size(); ++i) {
    const DirectoryRecord& record = m_records[i];
    // Live saves get their icon data even when show_icons is false, so that ShowIcons(true) can
    // draw them later without a new listing.
    AddRow(static_cast<int>(i), record.Name(), record.Title(), record.BlockCount(),
           i < icons.size() ? std::span<const uint8_t>(icons[i]) : std::span<const uint8_t>(), 1, false);
  }
  for (size_t k = 0; k < m_deleted.saves.size(); ++k) {
    const DeletedSave& save = m_deleted.saves[k];
    std::span<const uint8_t> header;
    std::string title;
    // The title ends at the first zero byte, or fills the whole field if there is none. Without a
    // header it stays empty and the save is still listed.
    if (k < m_deleted.headers.size()) {
      header = m_deleted.headers[k];
      const auto field = header.subspan(HEADER_TITLE, HEADER_TITLE_SIZE);
      title.assign(field.begin(), std::find(field.begin(), field.end(), uint8_t{0}));
    }
    // A deleted save's header comes with all its icon frames.
    AddRow(-1 - static_cast<int>(k), save.name, title, save.BlockCount(),
           show_icons ? header : std::span<const uint8_t>(), MAX_ICON_FRAMES, true);
    QTreeWidgetItem* item = m_list->topLevelItem(m_list->topLevelItemCount() - 1);
    const QString why = save.Restorable() ? QString("Deleted: Restore Save brings it back")
                                          : QString::fromStdString("Deleted; cannot be restored: " + ObstacleText(save));
    for (int c = 0; c < COLUMN_COUNT; ++c) item->setToolTip(c, why);
  }
  // Until the first header click m_sort_column is -1 and the rows keep the order they were added
  // in.
  if (m_sort_column >= 0) m_list->sortItems(m_sort_column, m_sort_order);
  ShowBlocks();
  // Comes last because Animate looks up the finished rows by key; it also stops a timer left from
  // the listing before if no icon now has frames to change.
  ShowIcons(show_icons);
}

// Starts from the 16 x 16 images each time, so going from 3 back to 2 loses nothing. Setting shown
// to -1 makes Animate put the new pixmap on the row even when the frame number is the same.
void SlotPane::Scale(RowIcon& icon) const {
  icon.frames.clear();
  for (const QImage& image : icon.images)
    icon.frames.push_back(QPixmap::fromImage(m_scale == 1 ? image : image.scaled(16 * m_scale, 16 * m_scale)));
  icon.shown = -1;
}

void SlotPane::SetIconScale(int scale) {
  m_scale = std::clamp(scale, 1, 3);
  // The list draws icons no larger than its icon size, so this has to grow with the pixmaps.
  m_list->setIconSize(QSize(16 * m_scale, 16 * m_scale));
  for (auto& [key, icon] : m_icons) Scale(icon);
  ShowIcons(m_icons_shown);
}

QTreeWidgetItem* SlotPane::ItemOfKey(int key) const {
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_list->topLevelItem(i);
    if (item->data(0, KEY_ROLE).toInt() == key) return item;
  }
  return nullptr;
}

void SlotPane::ShowIcons(bool shown) {
  m_icons_shown = shown;
  if (!shown) {
    m_timers.Kill(ICON_TIMER_ID);
    // The frames are kept, but forgetting which one is shown is what makes Animate set the icons
    // again when they are turned back on.
    for (auto& [key, icon] : m_icons) icon.shown = -1;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) m_list->topLevelItem(i)->setIcon(COLUMN_NAME, QIcon());
    return;
  }
  Animate();
  const bool animated = std::any_of(m_icons.begin(), m_icons.end(),
                                    [](const auto& entry) { return entry.second.frames.size() > 1; });
  if (animated)
    m_timers.Set(ICON_TIMER_ID, ANIMATION_TICK_MS, [this] { Animate(); });
  else
    m_timers.Kill(ICON_TIMER_ID);
}

void SlotPane::Animate() {
  // Frames follow the time passed, not the number of ticks, so a late tick skips ahead instead of
  // slowing the animation.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                             m_animation_start);
  for (auto& [key, icon] : m_icons) {
    if (icon.frames.empty()) continue;
    // The flag may call for a frame that has not been read yet; the last one held stands in. With
    // 1 frame held, frame 2 becomes 0. The check for empty frames above keeps size() - 1 from
    // wrapping.
    const int frame = static_cast<int>(
        std::min<size_t>(IconFrameAt(icon.flag, static_cast<uint64_t>(elapsed.count())), icon.frames.size() - 1));
    if (frame == icon.shown) continue;
    if (QTreeWidgetItem* item = ItemOfKey(key)) item->setIcon(COLUMN_NAME, QIcon(icon.frames[size_t(frame)]));
    icon.shown = frame;
  }
}

int SlotPane::ShownFrame(int row) const {
  QTreeWidgetItem* item = m_list->topLevelItem(row);
  if (!item) return -1;
  const int key = item->data(0, KEY_ROLE).toInt();
  for (const auto& [k, icon] : m_icons)
    if (k == key) return icon.shown;
  return -1;
}

int SlotPane::KeyOfSelected() const {
  const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
  // -1 cannot mean "nothing selected" here, because it is the key of the first deleted save.
  if (selected.isEmpty()) return INT32_MIN;
  return selected.front()->data(0, KEY_ROLE).toInt();
}

int SlotPane::SelectedRow() const {
  const int key = KeyOfSelected();
  // A selected deleted save gives -1 as well, so the selection handler sees it as no live save.
  return key >= 0 && static_cast<size_t>(key) < m_records.size() ? key : -1;
}

int SlotPane::SelectedDeleted() const {
  const int key = KeyOfSelected();
  if (key == INT32_MIN || key >= 0) return -1;
  // Undoes the key given in ShowListing: deleted save 2 has key -1 - 2 = -3, and -1 - (-3) is 2
  // again.
  const int index = -1 - key;
  return static_cast<size_t>(index) < m_deleted.saves.size() ? index : -1;
}

int SlotPane::RowOfRecord(int index) const {
  QTreeWidgetItem* item = ItemOfKey(index);
  return item ? m_list->indexOfTopLevelItem(item) : -1;
}

} // namespace cardvault
