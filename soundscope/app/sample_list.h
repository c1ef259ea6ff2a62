#pragma once

// The list of samples: one line per sample with the columns offset, size
// (blocks and bytes), length in seconds, loop, rate and source. A click on
// a column head sorts by it (numbers as numbers); each line keeps the index
// of its sample, so sorting never changes which sample a line plays.
//
// Samples without a rate of their own are timed at the pitch slider's rate,
// shown in brackets; SetSliderRate() updates those lines.

#include <cstdint>
#include <span>

#include <QTreeWidget>

#include "soundscope/core/found_sample.h"

namespace soundscope {

enum SampleColumn : int {
  COLUMN_OFFSET,
  COLUMN_SIZE,
  COLUMN_LENGTH,
  COLUMN_LOOP,
  COLUMN_RATE,
  COLUMN_SOURCE,
  COLUMN_COUNT
};

class SampleList final : public QTreeWidget {
public:
  explicit SampleList(QWidget* parent);

  // Replaces the lines; the first line (in the current order) is selected.
  void Fill(std::span<const FoundSample> samples, uint32_t slider_rate);
  void SetSliderRate(uint32_t slider_rate);
  // The index of the selected line's sample, or -1.
  int SelectedIndex() const;
  // Selects the line of sample `index`.
  void SelectIndex(int index);
  // The line at `row` in the current order.
  QTreeWidgetItem* Line(int row) const { return topLevelItem(row); }
  int Count() const { return topLevelItemCount(); }
  // The current line by its row in the current order (-1: none).
  int CurrentRow() const { return currentItem() ? indexOfTopLevelItem(currentItem()) : -1; }
  void SelectRow(int row) { setCurrentItem(Line(row)); }

private:
  void SetTexts(QTreeWidgetItem& item, const FoundSample& sample, uint32_t slider_rate);

  std::span<const FoundSample> m_samples;
};

} // namespace soundscope
