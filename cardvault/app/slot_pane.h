#pragma once

// One slot's view in cardvault's window: the list of the saves on its card
// (icon, file name, title, size) above the slot's status bar (slot, message,
// transfer progress). The pane keeps what its list shows (the last
// listing's records, icons and used blocks) so that a row number names the
// save it shows.
//
// The window wires the pane: it tells the pane what to show, and learns
// of the user's doings through the pane's handlers (input on the list,
// selection, activation of a row).

#include <cstdint>
#include <functional>
#include <vector>

#include <QIcon>
#include <QWidget>

#include "cardvault/core/card_session.h"
#include "platform/status_bar.h"

class QTreeWidget;

namespace platform {
struct InputEvent;
} // namespace platform

namespace cardvault {

class SlotPane final : public QWidget {
public:
  explicit SlotPane(QWidget* parent = nullptr);

  QTreeWidget* List() const { return m_list; }
  platform::StatusBar* Status() const { return m_status; }

  // What the list shows: the saves of the last listing, in card order.
  const std::vector<DirectoryRecord>& Records() const { return m_records; }
  uint32_t UsedBlocks() const { return m_used_blocks; }

  // Shows a listing (icons drawn when `show_icons`).
  void ShowListing(std::vector<DirectoryRecord> records, const std::vector<IconHeader>& icons,
                   uint32_t used_blocks, bool show_icons);
  // Empties the list: it no longer shows the card it would act on.
  void Clear();
  void ShowIcons(bool shown);

  // The selected save's row in Records(), or -1.
  int SelectedRow() const;

  // The status bar's first part names the slot (0 or 1).
  void ShowSlot(uint8_t slot);

  // Input on the list (keys, mouse buttons) before the list sees it: true
  // when taken.
  void OnInput(std::function<bool(const platform::InputEvent&)> handler) { m_on_input = std::move(handler); }
  // The selection changed (the row, or -1).
  void OnSelectionChanged(std::function<void(int row)> handler) { m_on_selection = std::move(handler); }
  // A row was activated (double-click).
  void OnActivated(std::function<void(int row)> handler) { m_on_activated = std::move(handler); }

private:
  QTreeWidget* m_list = nullptr;
  platform::StatusBar* m_status = nullptr;
  std::vector<DirectoryRecord> m_records;
  std::vector<QIcon> m_icons;
  uint32_t m_used_blocks = 0;
  std::function<bool(const platform::InputEvent&)> m_on_input;
  std::function<void(int)> m_on_selection;
  std::function<void(int)> m_on_activated;
};

} // namespace cardvault
