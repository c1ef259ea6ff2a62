#include "platform/fonts.h"

#include <QStringList>

namespace platform {

QFont JapaneseFont(bool fixed_pitch, int point_size) {
  QFont font;
  // The IPA fonts come with the install script; the others are fallbacks
  // a desktop may have instead.
  if (fixed_pitch) {
    font.setFamilies({"IPAGothic", "Noto Sans Mono CJK JP", "VL Gothic", "Monospace"});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
  } else {
    font.setFamilies({"IPAPGothic", "Noto Sans CJK JP", "VL PGothic", "IPAGothic", "Sans Serif"});
    font.setStyleHint(QFont::SansSerif);
  }
  if (point_size > 0) font.setPointSize(point_size);
  return font;
}

} // namespace platform
