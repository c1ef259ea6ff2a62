#pragma once

// A save's Properties: its name, product code and region, the title in
// full, its blocks and their chain, the icon (every frame, animated at the
// console's pace, three times its size) and the raw bytes of its directory
// frames in hex. Built from the listing's record and the session's
// SaveDetails; it only shows.

#include <chrono>
#include <vector>

#include <QDialog>
#include <QPixmap>

#include "cardvault/core/card_session.h"
#include "platform/timers.h"

class QLabel;
class QPlainTextEdit;

namespace cardvault {

class PropertiesDialog final : public QDialog {
public:
  PropertiesDialog(const DirectoryRecord& record, const SaveDetails& details, QWidget* owner);

  // The lines above the bytes ("Product code: SLUS-00958"), and the bytes (tests).
  QString Summary() const;
  QString Bytes() const;
  int FrameCount() const { return static_cast<int>(m_frames.size()); }
  int ShownFrame() const { return m_shown; }

private:
  void Animate();

  QLabel* m_icon = nullptr;
  QLabel* m_summary = nullptr;
  QString m_summary_text; // "Key: value" lines
  QPlainTextEdit* m_bytes = nullptr;
  std::vector<QPixmap> m_frames;
  uint8_t m_flag = 0;
  int m_shown = -1;
  platform::Timers m_timers;
  std::chrono::steady_clock::time_point m_start;
};

// The hex lines of the directory frames: "block N" and eight rows of
// "OFFS  XX XX ..." per frame.
QString FramesHex(const SaveDetails& details);

} // namespace cardvault
