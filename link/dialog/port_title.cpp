#include "link/dialog/port_title.h"

#include <QFile>

namespace comms {

QString PortTitle(const QString& title, const LinkRecord& link) {
  // A socket path is file name bytes.
  return title + " - " + QFile::decodeName(DescribePort(CurrentPortSettings(link)).c_str());
}

} // namespace comms
