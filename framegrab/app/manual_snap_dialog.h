#pragma once

// The Manual Snap dialog (102): X, Y, W and H edits and the 24bit box.
// OK checks the values into the snap request and starts a snap unless one
// runs; Back closes it and the request keeps what it holds. It has no
// owner, so the main window stays usable while it is open.

#include <functional>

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

  QLineEdit* Edit(ManualField field) const;
  QCheckBox* Box24() const { return m_box24; }

private:
  SnapRequest& m_request;
  platform::Interactions& m_ui;
  std::function<void()> m_start_snap;
  QLineEdit* m_edits[4] = {};
  QCheckBox* m_box24 = nullptr;
};

} // namespace framegrab
