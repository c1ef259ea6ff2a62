#pragma once

// The Manual Snap dialog (102): X, Y, W and H edits and the 24bit box.
// OK checks the values into the snap request and starts a snap unless one
// runs; Back closes it and the request keeps what it holds. It has no
// owner, so the main window stays usable while it is open. "From View"
// (1300) fills the edits with the area the window shows or the selection,
// as the area source gives it; nothing is stored until OK.

#include <functional>
#include <optional>

#include <QDialog>

#include "framegrab/core/manual_snap.h"
#include "framegrab/core/snap_request.h"

class QCheckBox;
class QLineEdit;

namespace platform {
class Interactions;
}

namespace framegrab {

class ManualSnapDialog final : public QDialog {
public:
  // `request` and `ui` must outlive the dialog; `start_snap` is called
  // after a valid OK (it starts nothing while a snap runs).
  ManualSnapDialog(SnapRequest& request, platform::Interactions& ui, std::function<void()> start_snap);

  // Fills the controls from the request and shows the dialog centred on
  // the mouse (or raises it when it is open already).
  void Open();

  void PressOk();
  void PressBack();
  void PressFillArea();

  // Gives the area "From View" fills in (nothing: the button does nothing).
  void SetAreaSource(std::function<std::optional<SnapRequest>()> source) {
    m_area_source = std::move(source);
  }

  QLineEdit* Edit(ManualField field) const;
  QCheckBox* Box24() const { return m_box24; }

private:
  SnapRequest& m_request;
  platform::Interactions& m_ui;
  std::function<void()> m_start_snap;
  std::function<std::optional<SnapRequest>()> m_area_source;
  QLineEdit* m_edits[4] = {};
  QCheckBox* m_box24 = nullptr;
};

} // namespace framegrab
