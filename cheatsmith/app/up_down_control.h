#pragma once

// An up-down control: two arrow buttons that step a number within a range
// and write it into a buddy edit field. A step starts from the number in the
// buddy when it holds one (its own position otherwise) and never leaves the
// range; the Up and Down keys in the buddy step it too.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace cheatsmith {

class UpDownControl final : public QWidget {
public:
  explicit UpDownControl(QWidget* parent = nullptr);

  void SetBuddy(QLineEdit* buddy);
  void SetRange(int lowest, int highest);
  // Clamped to the range; the buddy shows it.
  void SetPosition(int position);
  int Position() const { return m_position; }
  // Moves by `delta` (+1 up, -1 down).
  void Step(int delta);

  QToolButton* UpButton() const { return m_up; }
  QToolButton* DownButton() const { return m_down; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QLineEdit* m_buddy = nullptr;
  QToolButton* m_up = nullptr;
  QToolButton* m_down = nullptr;
  int m_lowest = 0;
  int m_highest = 100;
  int m_position = 0;
};

} // namespace cheatsmith
