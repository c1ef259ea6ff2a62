#include "cardvault/app/slot_pane.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "cardvault/app/icon_image.h"
#include "cardvault/app/window_ids.h"
#include "platform/fonts.h"
#include "platform/input_hook.h"
#include "platform/shift_jis.h"

namespace cardvault {
namespace {

enum Column { COLUMN_NAME = 0, COLUMN_TITLE = 1, COLUMN_SIZE = 2 };

QString FromShiftJis(const std::string& bytes) {
  return QString::fromStdString(platform::ShiftJisToUtf8(bytes));
}

} // namespace

SlotPane::SlotPane(QWidget* parent) : QWidget(parent) {
  m_list = new QTreeWidget(this);
  m_list->setObjectName(QString::number(LIST_ID));
  m_list->setGeometry(0, 0, LIST_WIDTH, LIST_HEIGHT);
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSortingEnabled(false);
  m_list->setUniformRowHeights(true);
  m_list->setIconSize(QSize(16, 16));
  m_list->setFont(platform::JapaneseFont(true, LIST_FONT_POINTS));
  m_list->setColumnCount(3);
  m_list->setHeaderLabels({"File Name", "Comments", "Size"});
  m_list->headerItem()->setTextAlignment(COLUMN_SIZE, Qt::AlignCenter);
  m_list->header()->setStretchLastSection(false);
  m_list->setColumnWidth(COLUMN_NAME, COLUMN_NAME_WIDTH);
  m_list->setColumnWidth(COLUMN_TITLE, COLUMN_TITLE_WIDTH);
  m_list->setColumnWidth(COLUMN_SIZE, COLUMN_SIZE_WIDTH);
  platform::InstallInputHook(m_list, [this](const platform::InputEvent& input) {
    return m_on_input ? m_on_input(input) : false;
  });
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (m_on_selection) m_on_selection(SelectedRow());
  });
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    const int row = m_list->indexOfTopLevelItem(item);
    if (m_on_activated && row >= 0 && static_cast<size_t>(row) < m_records.size()) m_on_activated(row);
  });

  // The status bar keeps the window's own font: its texts are ASCII, and
  // the list's fixed-pitch font would only make them wider.
  m_status = new platform::StatusBar(this);
  m_status->setObjectName(QString::number(STATUS_BAR_ID));
  m_status->SetParts({std::begin(STATUS_PART_EDGES), std::end(STATUS_PART_EDGES)});
  const int status_height = m_status->sizeHint().height();
  m_status->setGeometry(0, CLIENT_HEIGHT_ABOVE_STATUS, CLIENT_WIDTH, status_height);
  setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT_ABOVE_STATUS + status_height);
  m_status->SetText(1, QString());
  m_status->SetText(PROGRESS_PART, QString(), platform::STATUS_NO_BORDERS);
}

void SlotPane::ShowSlot(uint8_t slot) { m_status->SetText(0, QString("   slot%1").arg(slot + 1)); }

void SlotPane::Clear() {
  m_list->clear();
  m_records.clear();
  m_icons.clear();
  m_used_blocks = 0;
}

void SlotPane::ShowListing(std::vector<DirectoryRecord> records, const std::vector<IconHeader>& icons,
                           uint32_t used_blocks, bool show_icons) {
  m_list->clear();
  m_records = std::move(records);
  m_used_blocks = used_blocks;
  m_icons.clear();
  for (const IconHeader& header : icons) m_icons.emplace_back(QPixmap::fromImage(IconImage(header)));
  for (size_t i = 0; i < m_records.size(); ++i) {
    const DirectoryRecord& record = m_records[i];
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(COLUMN_NAME, FromShiftJis(record.Name()));
    item->setText(COLUMN_TITLE, FromShiftJis(record.Title()));
    item->setText(COLUMN_SIZE, QString::number(record.BlockCount()));
    item->setTextAlignment(COLUMN_SIZE, Qt::AlignCenter);
    if (show_icons && i < m_icons.size()) item->setIcon(COLUMN_NAME, m_icons[i]);
  }
}

void SlotPane::ShowIcons(bool shown) {
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    const size_t index = static_cast<size_t>(i);
    m_list->topLevelItem(i)->setIcon(COLUMN_NAME, shown && index < m_icons.size() ? m_icons[index] : QIcon());
  }
}

int SlotPane::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
  if (selected.isEmpty()) return -1;
  const int row = m_list->indexOfTopLevelItem(selected.front());
  return row >= 0 && static_cast<size_t>(row) < m_records.size() ? row : -1;
}

} // namespace cardvault
