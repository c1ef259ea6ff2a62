/*
 * Turns found samples into the lines of a sortable tree in which each cell has a display text and
 * a separate sort key. Fill() stores a view of the caller's samples and builds the lines;
 * SetSliderRate() rewrites them in place, both through SetTexts(). A line finds its sample by the
 * index stored in column 0, so the selection calls speak of sample indexes, not of rows. The list
 * does not own the samples: they must stay in place while it may read them.
 */
#include "soundscope/app/sample_list.h"

#include <cstdio>

#include <QHeaderView>

#include "soundscope/core/pitch.h"
#include "soundscope/core/sound_files.h"

namespace soundscope {
namespace {

constexpr int INDEX_ROLE = Qt::UserRole;
constexpr int SORT_ROLE = Qt::UserRole + 1;
constexpr int COLUMN_GAP = 14; // pixels

// Compares the sort keys of a column: numbers as numbers, texts as texts.
class SampleLine final : public QTreeWidgetItem {
public:
  bool operator<(const QTreeWidgetItem& other) const override {
    // A line has no tree until addTopLevelItems() takes it; column 0 stands in until then.
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QVariant mine = data(column, SORT_ROLE);
    const QVariant theirs = other.data(column, SORT_ROLE);
    if (mine.typeId() == QMetaType::QString || theirs.typeId() == QMetaType::QString)
      return mine.toString() < theirs.toString();
    if (mine.toDouble() != theirs.toDouble()) return mine.toDouble() < theirs.toDouble();
    // Equal numbers fall back to the sample index, so lines of the same size or rate have a
    // defined order.
    return data(0, INDEX_ROLE).toInt() < other.data(0, INDEX_ROLE).toInt();
  }
};

// 22050 values at rate 44100 give "0.500 s". The longest result has 20 digits before the point, 26
// characters in all, and fits the buffer.
QString Seconds(uint64_t values, uint32_t rate) {
  if (rate == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(values) / rate);
  return text;
}

} // namespace

SampleList::SampleList(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(COLUMN_COUNT);
  setHeaderLabels({"Offset", "Size", "Length", "Loop", "Rate", "Source"});
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(true);
  sortByColumn(COLUMN_OFFSET, Qt::AscendingOrder);
  header()->setSectionsClickable(true);
  header()->setStretchLastSection(true);
}

void SampleList::SetTexts(QTreeWidgetItem& item, const FoundSample& sample, uint32_t slider_rate) {
  const uint32_t rate = sample.rate.value_or(slider_rate);
  item.setText(COLUMN_OFFSET, QString::fromStdString(SampleName(static_cast<uint32_t>(sample.offset))));
  // The cast above drops the high bits: offset 0x100000000 would be named as 0. Such offsets show
  // their full hex digits instead.
  if (sample.offset > UINT32_MAX) item.setText(COLUMN_OFFSET, QString::number(sample.offset, 16).toUpper());
  item.setData(COLUMN_OFFSET, SORT_ROLE, static_cast<qulonglong>(sample.offset));
  item.setText(COLUMN_SIZE, QString("%1 / %2 B").arg(sample.blocks).arg(sample.Bytes()));
  item.setData(COLUMN_SIZE, SORT_ROLE, static_cast<qulonglong>(sample.Bytes()));
  const uint64_t values = sample.Values();
  item.setText(COLUMN_LENGTH, Seconds(values, rate));
  item.setData(COLUMN_LENGTH, SORT_ROLE, rate == 0 ? 0.0 : static_cast<double>(values) / rate);
  if (sample.loop_start && sample.loop_end) {
    item.setText(COLUMN_LOOP, QString("%1-%2").arg(*sample.loop_start).arg(*sample.loop_end));
    item.setData(COLUMN_LOOP, SORT_ROLE, *sample.loop_start);
  } else {
    item.setText(COLUMN_LOOP, "none");
    // Below any real loop start, so samples without a loop sort apart from those whose loop starts
    // at 0.
    item.setData(COLUMN_LOOP, SORT_ROLE, -1.0);
  }
  const QString rate_text = QString::fromStdString(RateText(rate));
  item.setText(COLUMN_RATE, sample.rate ? rate_text : "(" + rate_text + ")");
  item.setData(COLUMN_RATE, SORT_ROLE, rate);
  const QString source = QString::fromStdString(OriginText(sample));
  item.setText(COLUMN_SOURCE, source);
  // Bank lines sort by program, then tone; others by their text.
  if (sample.origin == SampleOrigin::Bank)
    item.setData(COLUMN_SOURCE, SORT_ROLE,
                 sample.tone >= 0 ? sample.program * 100.0 + sample.tone : 1e6 + sample.bank_sample);
  else
    item.setData(COLUMN_SOURCE, SORT_ROLE, source);
}

void SampleList::Fill(std::span<const FoundSample> samples, uint32_t slider_rate) {
  m_samples = samples;
  clear();
  // With sorting on, writing a sort key can move lines. It stays off while the lines are built and
  // is turned on once at the end, which sorts them by the column and direction in force.
  setSortingEnabled(false);
  QList<QTreeWidgetItem*> lines;
  for (size_t i = 0; i < samples.size(); ++i) {
    auto* line = new SampleLine;
    line->setData(0, INDEX_ROLE, static_cast<int>(i));
    SetTexts(*line, samples[i], slider_rate);
    lines << line;
  }
  addTopLevelItems(lines);
  setSortingEnabled(true);
  // Each column fits its widest text, with room to breathe.
  for (int column = 0; column + 1 < COLUMN_COUNT; ++column) {
    resizeColumnToContents(column);
    setColumnWidth(column, columnWidth(column) + COLUMN_GAP);
  }
  if (Count() > 0) setCurrentItem(Line(0));
}

void SampleList::SetSliderRate(uint32_t slider_rate) {
  // The loop walks by row, so a line that moved in the middle of it could be skipped or visited
  // twice.
  setSortingEnabled(false);
  for (int row = 0; row < Count(); ++row) {
    QTreeWidgetItem* line = Line(row);
    const int index = line->data(0, INDEX_ROLE).toInt();
    if (index >= 0 && static_cast<size_t>(index) < m_samples.size())
      SetTexts(*line, m_samples[static_cast<size_t>(index)], slider_rate);
  }
  setSortingEnabled(true);
}

int SampleList::SelectedIndex() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (selected.isEmpty()) return -1;
  const int index = selected.front()->data(0, INDEX_ROLE).toInt();
  return index >= 0 && static_cast<size_t>(index) < m_samples.size() ? index : -1;
}

// Searches by stored index because the row depends on the sort order. Without a match the
// selection stays as it was.
void SampleList::SelectIndex(int index) {
  for (int row = 0; row < Count(); ++row) {
    if (Line(row)->data(0, INDEX_ROLE).toInt() == index) {
      setCurrentItem(Line(row));
      return;
    }
  }
}

} // namespace soundscope
