#pragma once

// The selected sample's waveform under the list: the lowest and highest
// value of each pixel column's share of the sample, the loop part shaded
// from its start to the sample's end, and a line at the play position while
// the sample plays.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QWidget>

namespace soundscope {

class WaveformView final : public QWidget {
public:
  explicit WaveformView(QWidget* parent);

  // A new sample (its decoded values); no loop part: none shaded.
  void SetSample(std::vector<int16_t> values, std::optional<size_t> loop_start);
  void Clear() { SetSample({}, std::nullopt); }
  // The value being played, or none when nothing plays.
  void SetPosition(std::optional<size_t> value);

  size_t Values() const { return m_values.size(); }
  // The shaded loop part as [first value, end), if any.
  std::optional<std::pair<size_t, size_t>> LoopRegion() const;
  std::optional<size_t> Position() const { return m_position; }
  // The pixel column of value `value` in the current width.
  int ColumnOf(size_t value) const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::vector<int16_t> m_values;
  std::optional<size_t> m_loop_start;
  std::optional<size_t> m_position;
};

} // namespace soundscope
