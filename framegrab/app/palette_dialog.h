#pragma once

// The palette dialog (1310): the frame buffer position of the palette
// (CLUT) that 4-bit and 8-bit views show through, X in 16-bit words and Y
// in lines. Modal; OK takes the values when they lie inside the frame
// buffer.

#include <cstdint>
#include <optional>

#include <QDialog>

class QSpinBox;

namespace framegrab {

struct PalettePosition {
  uint32_t x = 0;
  uint32_t y = 0;
};

class PaletteDialog final : public QDialog {
public:
  PaletteDialog(QWidget* owner, PalettePosition start);
  PalettePosition Position() const;
  QSpinBox* EditX() const { return m_x; }
  QSpinBox* EditY() const { return m_y; }

  // Shows the dialog; the position chosen, or nothing on Cancel.
  static std::optional<PalettePosition> Ask(QWidget* owner, PalettePosition start);

private:
  QSpinBox* m_x = nullptr;
  QSpinBox* m_y = nullptr;
};

} // namespace framegrab
