#include "cardvault/app/properties_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cardvault/app/icon_image.h"
#include "cardvault/app/window_ids.h"
#include "cardvault/core/icon.h"
#include "cardvault/core/icon_animation.h"
#include "cardvault/core/messages.h"
#include "cardvault/core/save_header.h"
#include "cardvault/core/save_identity.h"
#include "platform/fonts.h"
#include "platform/shift_jis.h"

namespace cardvault {
namespace {

constexpr int ICON_SCALE = 3;
constexpr unsigned TICK_MS = 1000 / VBLANKS_PER_SECOND * 2;

QString Or(const std::string& text, const char* none) {
  return text.empty() ? QString(none) : QString::fromStdString(text);
}

} // namespace

QString FramesHex(const SaveDetails& details) {
  QString out;
  for (size_t i = 0; i < details.frames.size() && i < details.blocks.size(); ++i) {
    out += QString("block %1 (card frame %2)\n").arg(details.blocks[i]).arg(details.blocks[i] + 1);
    const std::vector<uint8_t>& frame = details.frames[i];
    for (size_t row = 0; row < frame.size(); row += 16) {
      out += QString("%1 ").arg(row, 4, 16, QChar('0')).toUpper();
      for (size_t k = row; k < row + 16 && k < frame.size(); ++k)
        out += QString(" %1").arg(frame[k], 2, 16, QChar('0')).toUpper();
      out += '\n';
    }
  }
  return out;
}

PropertiesDialog::PropertiesDialog(const DirectoryRecord& record, const SaveDetails& details, QWidget* owner)
    : QDialog(owner) {
  setObjectName(QString::number(PROPERTIES_DIALOG_ID));
  setWindowTitle(QString::fromUtf8(messages::PROPERTIES_TITLE.data(),
                                   static_cast<int>(messages::PROPERTIES_TITLE.size())) +
                 " - " + QString::fromStdString(platform::ShiftJisToUtf8(record.Name())));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);

  m_flag = details.header[HEADER_ICON_FLAG];
  for (const QImage& image : IconImages(details.header, IconFrameCount(m_flag)))
    m_frames.push_back(QPixmap::fromImage(image.scaled(16 * ICON_SCALE, 16 * ICON_SCALE)));
  m_icon = new QLabel(this);
  m_icon->setObjectName(QString::number(PROPERTIES_ICON_ID));
  m_icon->setFixedSize(16 * ICON_SCALE + 8, 16 * ICON_SCALE + 8);
  m_icon->setAlignment(Qt::AlignCenter);
  top->addWidget(m_icon, 0, Qt::AlignTop);

  const std::string name = record.Name();
  QString chain;
  for (size_t i = 0; i < details.blocks.size(); ++i) chain += (i ? " > " : "") + QString::number(details.blocks[i]);
  const uint32_t frames = IconFrameCount(m_flag);
  const uint32_t period = IconFramePeriodMs(m_flag);
  QString icon_text = QString("%1 frame%2").arg(frames).arg(frames == 1 ? "" : "s");
  if (period) icon_text += QString(", each shown %1 ms").arg(period);
  icon_text += " (flag 0x" + QString("%1").arg(m_flag, 2, 16, QChar('0')).toUpper() + ")";
  const std::pair<QString, QString> rows[] = {
      {"File name", QString::fromStdString(platform::ShiftJisToUtf8(name))},
      {"Product code", Or(ProductCodeOf(name), "(none)")},
      {"Region", Or(std::string(RegionOf(name)), "(unknown)")},
      {"Title", QString::fromStdString(platform::ShiftJisToUtf8(record.Title()))},
      {"Size", QString("%1 block%2 (%3 bytes)")
                   .arg(record.BlockCount())
                   .arg(record.BlockCount() == 1 ? "" : "s")
                   .arg(record.Size())},
      {"Blocks", chain + (details.chain_intact ? QString() : QString("  (the chain is broken)"))},
      {"Icon", icon_text},
  };
  QString html = "<table cellspacing=\"0\" cellpadding=\"1\">";
  for (const auto& [key, value] : rows) {
    m_summary_text += key + ": " + value + "\n";
    html += "<tr><td>" + key.toHtmlEscaped() + ":&nbsp;&nbsp;</td><td>" + value.toHtmlEscaped() + "</td></tr>";
  }
  html += "</table>";
  m_summary = new QLabel(html, this);
  m_summary->setTextFormat(Qt::RichText);
  m_summary->setObjectName(QString::number(PROPERTIES_TEXT_ID));
  m_summary->setFont(platform::JapaneseFont(false, 9));
  m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addWidget(m_summary, 1);

  m_bytes = new QPlainTextEdit(FramesHex(details), this);
  m_bytes->setObjectName(QString::number(PROPERTIES_BYTES_ID));
  m_bytes->setReadOnly(true);
  m_bytes->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  m_bytes->setLineWrapMode(QPlainTextEdit::NoWrap);
  const QFontMetrics metrics(m_bytes->font());
  m_bytes->setMinimumSize(metrics.horizontalAdvance(QString(56, '0')) + 30, metrics.lineSpacing() * 12);
  layout->addWidget(m_bytes, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  m_start = std::chrono::steady_clock::now();
  Animate();
  if (m_frames.size() > 1) m_timers.Set(PROPERTIES_TIMER_ID, TICK_MS, [this] { Animate(); });
}

void PropertiesDialog::Animate() {
  if (m_frames.empty()) return;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
  const int frame = static_cast<int>(
      std::min<size_t>(IconFrameAt(m_flag, static_cast<uint64_t>(elapsed)), m_frames.size() - 1));
  if (frame == m_shown) return;
  m_icon->setPixmap(m_frames[static_cast<size_t>(frame)]);
  m_shown = frame;
}

QString PropertiesDialog::Summary() const { return m_summary_text; }
QString PropertiesDialog::Bytes() const { return m_bytes->toPlainText(); }

} // namespace cardvault
