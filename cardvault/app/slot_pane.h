#pragma once

// One slot's view in cardvault's window: the list of the saves on its card
// (icon, file name, title, size, product code, region) above the slot's
// status bar (slot, message, transfer progress; the card's used and free
// blocks at the message part's right end). The pane keeps what its list
// shows (the last listing's records, icons, used blocks, and the deleted
// saves when they are shown) so that a row names the save it shows,
// whatever order a click on a column header sorted the rows in.
//
// Icons animate as the console animates them (icon_animation.h), drawn at
// 1, 2 or 3 times their 16 x 16 pixels. A listing brings each live save's
// first icon frame; an animated icon shows that frame until its other
// frames come (CompleteIcon). Deleted saves show greyed after the live
// ones, their icons whole.
//
// The pane grows with the window: the list takes the room, the status bar
// keeps its height.
//
// The window wires the pane: it tells the pane what to show, and learns
// of the user's doings through the pane's handlers (input on the list,
// selection, activation of a row).

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "cardvault/core/card_session.h"
#include "platform/status_bar.h"
#include "platform/timers.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace platform {
struct InputEvent;
} // namespace platform

namespace cardvault {

class SlotPane final : public QWidget {
public:
  explicit SlotPane(QWidget* parent = nullptr);

  QTreeWidget* List() const { return m_list; }
  platform::StatusBar* Status() const { return m_status; }
  QLabel* Blocks() const { return m_blocks; }

  // What the list shows: the saves of the last listing, in card order.
  const std::vector<DirectoryRecord>& Records() const { return m_records; }
  uint32_t UsedBlocks() const { return m_used_blocks; }
  // The deleted saves shown (empty when they are not).
  const DeletedListing& Deleted() const { return m_deleted; }

  // Shows a listing (icons drawn when `show_icons`; `icons` hold each
  // save's header and first icon frame, as CardSession::List reads them)
  // and, after it, the deleted saves of `deleted`.
  void ShowListing(std::vector<DirectoryRecord> records, const std::vector<IconHeader>& icons,
                   uint32_t used_blocks, bool show_icons, DeletedListing deleted = {});
  // Empties the list: it no longer shows the card it would act on.
  void Clear();
  // Counts the listings shown and the clearings: a step begun for one
  // listing finds another number once the list no longer shows it.
  uint64_t Serial() const { return m_serial; }
  // Live save `index`'s icon with every frame its flag counts, from
  // `header` (CardSession::ReadMoreIconFrames); it animates from now on.
  void CompleteIcon(size_t index, const IconHeader& header);
  // The icon frames row `row` holds now (tests); 0 for a row without icon.
  int HeldFrames(int row) const;
  void ShowIcons(bool shown);
  // Icons at 1, 2 or 3 times their size.
  void SetIconScale(int scale);
  int IconScale() const { return m_scale; }
  // The icon frame each row shows now (tests); -1 for a row without icon.
  int ShownFrame(int row) const;

  // The selected live save's index in Records(), or -1.
  int SelectedRow() const;
  // The selected deleted save's index in Deleted().saves, or -1.
  int SelectedDeleted() const;
  // The list's row showing live save `index` (after sorting), or -1.
  int RowOfRecord(int index) const;

  // The status bar's first part names the slot (0 or 1).
  void ShowSlot(uint8_t slot);

  // Input on the list (keys, mouse buttons) before the list sees it: true
  // when taken.
  void OnInput(std::function<bool(const platform::InputEvent&)> handler) { m_on_input = std::move(handler); }
  // The selection changed (the live save's index, or -1).
  void OnSelectionChanged(std::function<void(int row)> handler) { m_on_selection = std::move(handler); }
  // A live save's row was activated (double-click): its index.
  void OnActivated(std::function<void(int row)> handler) { m_on_activated = std::move(handler); }

  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  // One row's icon: its frames and its pace.
  struct RowIcon {
    std::vector<QPixmap> frames; // at the scale shown
    std::vector<QImage> images;  // 16 x 16
    uint8_t flag = 0;
    int shown = -1;
  };
  // `frames` of the icon in `header` (up to the flag's count) make the
  // row's icon.
  void AddRow(int key, const std::string& name, const std::string& title, uint32_t blocks,
              std::span<const uint8_t> header, uint32_t frames, bool deleted);
  RowIcon IconOf(std::span<const uint8_t> header, uint32_t frames, bool deleted) const;
  void Animate();
  void ShowBlocks();
  void PlaceBlocks();
  void Scale(RowIcon& icon) const;
  QTreeWidgetItem* ItemOfKey(int key) const;
  int KeyOfSelected() const;

  QTreeWidget* m_list = nullptr;
  platform::StatusBar* m_status = nullptr;
  QLabel* m_blocks = nullptr;
  std::vector<DirectoryRecord> m_records;
  DeletedListing m_deleted;
  uint32_t m_used_blocks = 0;
  bool m_listed = false;
  uint64_t m_serial = 0;
  // Icons by row key: live save i is key i, deleted save k key -1 - k.
  std::vector<std::pair<int, RowIcon>> m_icons;
  bool m_icons_shown = false;
  int m_scale = 1;
  int m_sort_column = -1;
  Qt::SortOrder m_sort_order = Qt::AscendingOrder;
  platform::Timers m_timers;
  std::chrono::steady_clock::time_point m_animation_start;
  std::function<bool(const platform::InputEvent&)> m_on_input;
  std::function<void(int)> m_on_selection;
  std::function<void(int)> m_on_activated;
};

} // namespace cardvault
