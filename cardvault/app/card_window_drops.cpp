// Dragging saves out of cardvault's lists (to the other list, or to the
// file manager as files) and dropping files on them from the desktop.

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QUrl>

#include "cardvault/app/card_window.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/messages.h"
#include "platform/application.h"
#include "platform/interactions.h"

namespace cardvault {
namespace {

// Which save of which slot a drag between the lists carries: "SLOT ROW NAME".
constexpr char SAVE_DRAG_FORMAT[] = "application/x-cardvault-save";
constexpr char URI_LIST_FORMAT[] = "text/uri-list";

// A drag's data. The file for the file manager is written only when a
// drop target asks for it: a drag between the lists needs none.
class SaveDragData final : public QMimeData {
public:
  SaveDragData(QByteArray save, std::function<std::string()> write_file)
      : m_save(std::move(save)), m_write_file(std::move(write_file)) {}

  QStringList formats() const override { return {SAVE_DRAG_FORMAT, URI_LIST_FORMAT}; }
  bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (format == SAVE_DRAG_FORMAT) return m_save;
    if (format != URI_LIST_FORMAT) return {};
    if (!m_written) {
      m_written = true;
      m_path = m_write_file();
    }
    if (m_path.empty()) return {};
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(m_path.c_str()));
    if (type.id() == QMetaType::QByteArray) return url.toEncoded() + "\r\n";
    return QVariantList{url};
  }

private:
  QByteArray m_save;
  std::function<std::string()> m_write_file;
  mutable bool m_written = false;
  mutable std::string m_path;
};

bool Takes(const QMimeData* data) {
  return data != nullptr && (data->hasFormat(SAVE_DRAG_FORMAT) || data->hasUrls());
}

// Drags out of a list and drops on it, watched on the list's viewport.
class ListDragDrop final : public QObject {
public:
  ListDragDrop(QTreeWidget* list, std::function<void()> start_drag,
               std::function<void(const QMimeData&)> drop)
      : QObject(list), m_list(list), m_start_drag(std::move(start_drag)), m_drop(std::move(drop)) {
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      m_press = mouse->button() == Qt::LeftButton ? mouse->position().toPoint() : QPoint(-1, -1);
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!(mouse->buttons() & Qt::LeftButton) || m_press.x() < 0) break;
      if ((mouse->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance())
        break;
      QTreeWidgetItem* item = m_list->itemAt(m_press);
      m_press = QPoint(-1, -1);
      if (item == nullptr) break;
      // The row dragged is the one selected (its save, whatever the order).
      m_list->setCurrentItem(item);
      m_start_drag();
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!Takes(drag->mimeData())) break;
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!Takes(drop->mimeData())) break;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // The questions an upload asks are not asked inside the drag. A save
      // from the other list needs no file written for it.
      auto data = std::make_shared<QMimeData>();
      if (drop->mimeData()->hasFormat(SAVE_DRAG_FORMAT))
        data->setData(SAVE_DRAG_FORMAT, drop->mimeData()->data(SAVE_DRAG_FORMAT));
      else
        data->setUrls(drop->mimeData()->urls());
      platform::PostToUi(m_list, [drop_handler = m_drop, data] { drop_handler(*data); });
      return true;
    }
    default:
      break;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QTreeWidget* m_list;
  std::function<void()> m_start_drag;
  std::function<void(const QMimeData&)> m_drop;
  QPoint m_press{-1, -1};
};

} // namespace

void CardWindow::InstallDragDrop(uint8_t slot) {
  new ListDragDrop(
      m_panes[slot]->List(), [this, slot] { StartDrag(slot, m_panes[slot]->SelectedRow()); },
      [this, slot](const QMimeData& data) { Drop(slot, data); });
}

void CardWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Files from the desktop dropped beside the lists go to the slot shown.
  if (event->mimeData()->hasUrls() && !event->mimeData()->hasFormat(SAVE_DRAG_FORMAT))
    event->acceptProposedAction();
}

void CardWindow::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  auto data = std::make_shared<QMimeData>();
  data->setUrls(event->mimeData()->urls());
  platform::PostToUi(this, [this, data] { Drop(m_slot, *data); });
}

QMimeData* CardWindow::DragData(uint8_t slot, int row) {
  slot &= 1;
  const SlotPane& pane = *m_panes[slot];
  if (row < 0 || static_cast<size_t>(row) >= pane.Records().size()) return nullptr;
  const DirectoryRecord record = pane.Records()[static_cast<size_t>(row)];
  const QByteArray save = QByteArray::number(slot) + " " + QByteArray::number(row) + " " +
                          QByteArray::fromStdString(record.Name());
  auto write_file = [this, slot, row, record]() -> std::string {
    if (!m_drag_folder) {
      auto made = DragFolder::Make();
      if (!made) {
        m_ui.MessageBox(this, std::string(messages::CAPTION), made.Failure().Message(),
                        platform::Buttons::Ok);
        return {};
      }
      m_drag_folder = std::move(*made);
    }
    // Written as Download File writes it (the directory read again first),
    // while the drop waits; nothing when an operation holds the link
    // meanwhile. A poll under way (the card change poll, the reading of
    // animated icons' frames) gives way to it as to any command.
    const std::string path = m_drag_folder->PathOf(SaveFileName(record, m_settings.save_extension));
    auto asked = comms::CommandClaim::Ask(m_session.Link());
    if (!asked) return {};
    auto held = asked->Take(std::chrono::milliseconds(m_timing.claim_wait_ms));
    if (!held) return {};
    const base::Status status =
        m_session.DownloadFile(slot, ListedSave{static_cast<uint8_t>(row), record}, path);
    held->Release();
    if (!status) {
      platform::PostToUi(this, [this, report = ReportOf(status)] { ShowReport(report); });
      return {};
    }
    return path;
  };
  return new SaveDragData(save, write_file);
}

void CardWindow::StartDrag(uint8_t slot, int row) {
  QMimeData* data = DragData(slot, row);
  if (data == nullptr) return;
  auto* drag = new QDrag(m_panes[slot & 1]->List());
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction);
}

void CardWindow::Drop(uint8_t slot, const QMimeData& data) {
  slot &= 1;
  if (m_closed) return;
  if (data.hasFormat(SAVE_DRAG_FORMAT)) {
    const QList<QByteArray> words = data.data(SAVE_DRAG_FORMAT).split(' ');
    if (words.size() < 3) return;
    const QByteArray name = data.data(SAVE_DRAG_FORMAT).mid(words[0].size() + words[1].size() + 2);
    const auto from = static_cast<uint8_t>(words[0].toUInt());
    if (from != slot) CopyDropped(from & 1, words[1].toInt(), name.toStdString(), slot);
    return;
  }
  std::vector<std::string> paths;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  if (paths.empty()) return;
  DropPlan plan = PlanDrop(paths);
  for (const DropRefusal& refusal : plan.refused)
    m_ui.MessageBox(this, std::string(messages::CAPTION), refusal.reason, platform::Buttons::Ok);
  // A drop on the same list while one goes on joins it.
  if (slot != m_drop_slot) m_drops.clear();
  m_drops.insert(m_drops.end(), std::make_move_iterator(plan.uploads.begin()),
                 std::make_move_iterator(plan.uploads.end()));
  m_drop_slot = slot;
  // A card file dropped with saves takes the slot first; they go onto it.
  if (plan.card_file) {
    if (m_side_by_side) ManageSlot(slot);
    if (OpenCardFile(slot, *plan.card_file)) return; // the listing goes on with the saves
  }
  ContinueDrops();
}

void CardWindow::ContinueDrops() {
  if (m_drops.empty() || m_closed) return;
  if (m_drop_slot != m_slot) {
    // Side by side, the slot dropped on becomes the managed one first; in
    // the single view the user changed the slot meanwhile.
    if (m_side_by_side)
      ManageSlot(m_drop_slot);
    else
      m_drops.clear();
    return;
  }
  // After the operation under way (its listing goes on with the rest).
  auto claim = comms::CommandClaim::Ask(m_session.Link());
  if (!claim) return;
  if (!Enabled(CMD_UPLOAD_FILE)) {
    m_drops.clear();
    return;
  }
  if (UsedBlocks() >= base::CARD_DATA_BLOCKS) {
    m_drops.clear();
    m_ui.MessageBox(this, std::string(messages::CAPTION), std::string(messages::NOT_ENOUGH_SPACE),
                    platform::Buttons::Ok);
    return;
  }
  DroppedSave next = std::move(m_drops.front());
  m_drops.pop_front();
  base::Result<std::vector<uint8_t>> bytes =
      next.kind == DropKind::Upload ? base::Result<std::vector<uint8_t>>(std::move(next.bytes))
                                    : base::Result<std::vector<uint8_t>>(
                                          base::Error(base::ErrorCode::TooLarge, next.path + ": too large"));
  UploadStep step = UploadBytes(*claim, next.path, std::move(bytes));
  if (step == UploadStep::Retry) {
    // Retry opens Upload File's chooser on that file, as it does there.
    const comms::LinkRecord& link = m_session.Link();
    UploadFromChooser(std::move(*claim), next.path);
    step = link.busy.load() != 0 || link.waiting.load() != 0 ? UploadStep::Started : UploadStep::Dropped;
  }
  // A file given up goes without a listing: on with the next one.
  if (step == UploadStep::Dropped) platform::PostToUi(this, [this] { ContinueDrops(); });
}

void CardWindow::CopyDropped(uint8_t from_slot, int row, const std::string& name, uint8_t to_slot) {
  (void)to_slot; // the other slot: Copy to Other Slot's target
  // The click that began the drag made its slot the managed one.
  if (from_slot != m_slot || row < 0 || static_cast<size_t>(row) >= Records().size()) return;
  const DirectoryRecord& record = Records()[static_cast<size_t>(row)];
  if (record.Name() != name) return; // listed anew meanwhile
  m_pane->List()->setCurrentItem(m_pane->List()->topLevelItem(m_pane->RowOfRecord(row)));
  // Copy to Other Slot is greyed for a card without room; a drop says why.
  if (PlanCopy(record, m_other).verdict == CopyVerdict::NotEnoughSpace) {
    m_ui.MessageBox(this, std::string(messages::CAPTION), std::string(messages::NOT_ENOUGH_SPACE),
                    platform::Buttons::Ok);
    return;
  }
  Command(CMD_COPY_OTHER_SLOT);
}

} // namespace cardvault
