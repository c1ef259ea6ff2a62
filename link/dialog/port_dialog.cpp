// The modal "Setting Port" dialog: edits the port settings of the link
// (transport, TCP host and port, Unix socket path, time-out, the built-in
// cartridge's card files), saves them to the settings file and hands them
// to the record.

#include "link/dialog/port_dialog.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <thread>

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include "link/builtin_console.h"
#include "link/comms.h"
#include "platform/dialog_units.h"
#include "platform/interactions.h"
#include "platform/qt_interactions.h"

namespace comms {
namespace {

constexpr char DIALOG_TITLE[] = "Setting Port";
constexpr char READERS_TEXT[] = "USB card readers (a device path as a slot's card file):";
constexpr char DETECT_TEXT[] = "Detect";
constexpr char DETECTING_TEXT[] = "Asking each device what answers on it...";
constexpr char NO_DEVICES_TEXT[] = "No serial devices (/dev/ttyACM*, /dev/ttyUSB*) found.";
constexpr char CARD_FILES_TEXT[] = "Card files of the built-in cartridge (empty: the demo card):";
constexpr char BROWSE_TEXT[] = "Browse...";
constexpr char BROWSE_TITLE[] = "Card File of Slot %1";
const std::string DAMAGE_TEXT =
    "The settings file is damaged; the defaults stand in for it, and OK saves these settings over it.\n";

// Widgets carry object names so that tests and accessibility tools find them.
class PortDialog final : public QDialog {
public:
  // A Detect still asking is waited for: its answer goes to this window.
  ~PortDialog() override {
    if (m_detecting.joinable()) m_detecting.join();
  }

  // `damage`: why the settings file could not be used, when it could not.
  PortDialog(const PortSettings& current, const std::optional<base::Error>& damage,
             platform::Interactions& interactions, QWidget* owner)
      : QDialog(owner), m_interactions(interactions), m_min_rate(current.min_rate) {
    setWindowTitle(DIALOG_TITLE);
    setObjectName("SettingPort");

    // The settings shown are the defaults that stand in for a damaged file;
    // OK replaces the file with them.
    m_damage = new QLabel(this);
    m_damage->setObjectName("damage");
    m_damage->setStyleSheet("color: #a00000");
    m_damage->setWordWrap(true);
    m_damage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (damage) {
      m_damage->setText(QString::fromStdString(DAMAGE_TEXT + damage->Message()));
    } else {
      m_damage->hide();
    }

    m_builtin = new QRadioButton("Built-in simulated cartridge", this);
    m_tcp = new QRadioButton("TCP connection to a cartsim server", this);
    m_unix = new QRadioButton("Unix socket of a cartsim server", this);
    m_builtin->setObjectName("transport_builtin");
    m_tcp->setObjectName("transport_tcp");
    m_unix->setObjectName("transport_unix");
    auto* group = new QButtonGroup(this);
    for (QRadioButton* button : {m_builtin, m_tcp, m_unix}) group->addButton(button);

    m_host = new QLineEdit(QString::fromStdString(current.host), this);
    m_host->setObjectName("host");
    m_port = new QSpinBox(this);
    m_port->setObjectName("port");
    m_port->setRange(1, 65535);
    m_port->setValue(current.tcp_port == 0 ? DEFAULT_TCP_PORT : current.tcp_port);
    m_socket = new QLineEdit(QString::fromStdString(current.socket_path), this);
    m_socket->setObjectName("socket");
    m_timeout = new QSpinBox(this);
    m_timeout->setObjectName("timeout");
    m_timeout->setRange(1, static_cast<int>(MAX_TIMEOUT_MS));
    m_timeout->setSuffix(" ms");
    m_timeout->setValue(static_cast<int>(current.timeout_ms == 0 ? DEFAULT_TIMEOUT_MS : current.timeout_ms));
    m_error = new QLabel(this);
    m_error->setObjectName("error");
    m_error->setStyleSheet("color: #a00000");
    m_error->setWordWrap(true);

    // Paths and host names are shown whole: the fields are as wide as 40
    // average characters, or as their text when it is longer.
    for (QLineEdit* field : {m_host, m_socket}) {
      const QFontMetrics metrics(field->font());
      const int text = metrics.horizontalAdvance(field->text()) + 2 * metrics.averageCharWidth();
      field->setMinimumWidth(std::max(40 * metrics.averageCharWidth(), text));
    }

    auto* fields = new QFormLayout;
    fields->addRow("Host:", m_host);
    fields->addRow("TCP port:", m_port);
    fields->addRow("Socket path:", m_socket);
    fields->addRow("Time-out:", m_timeout);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttons");
    connect(buttons, &QDialogButtonBox::accepted, this, &PortDialog::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_damage);
    layout->addWidget(new QLabel("Connect to the console through:", this));
    layout->addWidget(m_builtin);
    layout->addWidget(m_tcp);
    layout->addWidget(m_unix);
    layout->addLayout(fields);
    layout->addWidget(MakeCardFiles(current));
    layout->addWidget(MakeReaders());
    layout->addWidget(m_error);
    layout->addWidget(buttons);

    switch (current.transport) {
    case Transport::BuiltIn:
      m_builtin->setChecked(true);
      break;
    case Transport::Tcp:
      m_tcp->setChecked(true);
      break;
    case Transport::Unix:
      m_unix->setChecked(true);
      break;
    }
    for (QRadioButton* button : {m_builtin, m_tcp, m_unix}) {
      connect(button, &QRadioButton::toggled, this, [this] { UpdateFields(); });
    }
    UpdateFields();
  }

  const PortSettings& Saved() const { return m_saved; }

private:
  // The card file of each slot, laid out in dialog units below the fields
  // above: a caption, then per slot a label, the path and "Browse...".
  QWidget* MakeCardFiles(const PortSettings& current) {
    auto* box = new QWidget(this);
    box->setObjectName("card_files");
    const platform::DialogUnits units(font());
    constexpr int WIDTH = 252;
    auto* caption = new QLabel(CARD_FILES_TEXT, box);
    caption->setGeometry(units.Rect(0, 2, WIDTH, 8));
    for (size_t slot = 0; slot < m_card_files.size(); ++slot) {
      const int top = 14 + 16 * static_cast<int>(slot);
      const QString number = QString::number(slot + 1);
      auto* label = new QLabel("Slot " + number + ":", box);
      label->setGeometry(units.Rect(0, top + 2, 28, 8));
      QLineEdit* field = new QLineEdit(QFile::decodeName(current.card_paths[slot].c_str()), box);
      field->setObjectName(QString("card%1").arg(slot));
      field->setGeometry(units.Rect(30, top, 170, 12));
      field->setCursorPosition(0);
      auto* browse = new QPushButton(BROWSE_TEXT, box);
      browse->setObjectName(QString("browse%1").arg(slot));
      browse->setGeometry(units.Rect(204, top - 1, 48, 14));
      label->setBuddy(field);
      connect(browse, &QPushButton::clicked, this, [this, slot] { Browse(slot); });
      m_card_files[slot] = field;
      m_browse[slot] = browse;
    }
    box->setMinimumSize(units.X(WIDTH), units.Y(44));
    return box;
  }

  // The USB serial devices present, where card readers show up, and
  // "Detect", which asks each (and a slot's card path that names a device)
  // what answers on it. A device path in a slot's field names the card in
  // the reader.
  QWidget* MakeReaders() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(READERS_TEXT, box), 1);
    auto* detect = new QPushButton(DETECT_TEXT, box);
    detect->setObjectName("detect");
    m_detect = detect;
    row->addWidget(detect);
    column->addLayout(row);
    m_readers = new QLabel(box);
    m_readers->setObjectName("readers");
    m_readers->setTextFormat(Qt::PlainText);
    m_readers->setWordWrap(true);
    column->addWidget(m_readers);
    m_devices = SerialDevices();
    QStringList lines;
    for (const std::string& device : m_devices) lines << QFile::decodeName(device.c_str());
    m_readers->setText(lines.isEmpty() ? QString(NO_DEVICES_TEXT) : lines.join('\n'));
    connect(detect, &QPushButton::clicked, this, [this] { Detect(); });
    return box;
  }

  // Each silent device takes the readers' start-up time to give up on, so
  // the asking runs on a worker; its answer is posted back to the label.
  void Detect() {
    std::vector<std::string> devices = m_devices;
    for (QLineEdit* field : m_card_files) {
      const std::string path = QFile::encodeName(field->text().trimmed()).toStdString();
      if (path.starts_with("/dev/") && std::find(devices.begin(), devices.end(), path) == devices.end())
        devices.push_back(path);
    }
    if (devices.empty()) {
      m_readers->setText(NO_DEVICES_TEXT);
      return;
    }
    if (m_detecting.joinable()) return; // still asking
    m_detect->setEnabled(false);
    m_readers->setText(DETECTING_TEXT);
    m_detecting = std::thread([this, devices = std::move(devices)] {
      QStringList lines;
      for (const std::string& device : devices) {
        std::string said = DescribeSerialDevice(device);
        // The answer names the device already when nothing known answers.
        if (said.rfind(device + ": ", 0) == 0) said.erase(0, device.size() + 2);
        lines << QFile::decodeName(device.c_str()) + ": " + QString::fromStdString(said);
      }
      // Runs on the window's thread, only while the label exists: the
      // dialog joins this worker before its widgets go.
      QMetaObject::invokeMethod(
          m_readers,
          [this, text = lines.join('\n')] {
            if (m_detecting.joinable()) m_detecting.join();
            m_readers->setText(text);
            m_detect->setEnabled(true);
          },
          Qt::QueuedConnection);
    });
  }

  // A card file that does not exist yet may be named: the card is made at
  // the first change.
  void Browse(size_t slot) {
    platform::FileRequest request;
    request.title = QString(BROWSE_TITLE).arg(slot + 1).toStdString();
    request.filters = {{"CARD FILES(*.mcr;*.mcd;*.gme;*.vmp;...)",
                        "*.mcr;*.mcd;*.mc;*.bin;*.srm;*.ps;*.psm;*.ddf;*.vm1;*.gme;*.vmp;*.vgs;*.mem"},
                       {"ALL FILES(*.*)", "*.*"}};
    request.proposed_name = QFile::encodeName(m_card_files[slot]->text()).toStdString();
    const auto chosen = m_interactions.ChooseFile(this, request);
    if (!chosen) return;
    m_card_files[slot]->setText(QFile::decodeName(chosen->c_str()));
    m_card_files[slot]->setCursorPosition(0);
  }

  PortSettings Edited() const {
    PortSettings s;
    s.transport = m_tcp->isChecked()    ? Transport::Tcp
                  : m_unix->isChecked() ? Transport::Unix
                                        : Transport::BuiltIn;
    s.host = m_host->text().trimmed().toStdString();
    s.tcp_port = static_cast<uint16_t>(m_port->value());
    s.socket_path = m_socket->text().toStdString();
    s.timeout_ms = static_cast<uint32_t>(m_timeout->value());
    s.min_rate = m_min_rate;
    for (size_t slot = 0; slot < m_card_files.size(); ++slot) {
      // Stored whole from the root, so that every program, whatever its
      // working folder, finds the same file.
      std::string path = QFile::encodeName(m_card_files[slot]->text()).toStdString();
      std::error_code ec;
      if (!path.empty() && path.front() != '/') {
        const auto absolute = std::filesystem::absolute(path, ec);
        if (!ec) path = absolute.string();
      }
      s.card_paths[slot] = path;
    }
    return s;
  }

  void UpdateFields() {
    m_host->setEnabled(m_tcp->isChecked());
    m_port->setEnabled(m_tcp->isChecked());
    m_socket->setEnabled(m_unix->isChecked());
    for (size_t slot = 0; slot < m_card_files.size(); ++slot) {
      m_card_files[slot]->setEnabled(m_builtin->isChecked());
      m_browse[slot]->setEnabled(m_builtin->isChecked());
    }
    m_error->clear();
  }

  // OK keeps the dialog open with the reason when the settings cannot be
  // used or saved, so nothing the user typed is lost.
  void Save() {
    const PortSettings settings = Edited();
    if (const std::optional<std::string> why = ValidatePortSettings(settings)) {
      m_error->setText(QString::fromStdString("Cannot use these settings: " + *why + "."));
      return;
    }
    // The card files count for the built-in cartridge only, and are kept
    // for it whatever transport is chosen.
    if (settings.transport == Transport::BuiltIn) {
      for (size_t slot = 0; slot < settings.card_paths.size(); ++slot) {
        if (settings.card_paths[slot].empty()) continue;
        if (const auto problem = CardFileProblem(settings.card_paths[slot])) {
          m_error->setText(QString("Cannot use the card file of slot %1: ").arg(slot + 1) +
                           QFile::decodeName(problem->c_str()));
          m_card_files[slot]->setFocus();
          return;
        }
      }
    }
    if (const base::Status saved = SavePortSettings(settings); !saved) {
      m_error->setText(QString::fromStdString("Cannot save the settings: " + saved.Failure().Message()));
      return;
    }
    m_saved = settings;
    accept();
  }

  QRadioButton* m_builtin;
  QRadioButton* m_tcp;
  QRadioButton* m_unix;
  QLineEdit* m_host;
  QSpinBox* m_port;
  QLineEdit* m_socket;
  QSpinBox* m_timeout;
  QLabel* m_error;
  QLabel* m_damage;
  std::array<QLineEdit*, 2> m_card_files{};
  std::array<QPushButton*, 2> m_browse{};
  QLabel* m_readers = nullptr;
  QPushButton* m_detect = nullptr;
  std::vector<std::string> m_devices;
  std::thread m_detecting; // Detect's worker, while it asks
  platform::Interactions& m_interactions;
  uint32_t m_min_rate; // no field of its own: kept as the settings had it
  PortSettings m_saved;
};

} // namespace

bool DialogBoxComms(LinkRecord& link, int reserved, platform::Interactions& interactions) {
  (void)reserved;
  // A window needs the program's application object (a windowed program)
  // and its UI thread.
  const QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr || QThread::currentThread() != app->thread()) return false;
  PortDialog dialog(CurrentPortSettings(link), LoadPortSettingsChecked().damage, interactions,
                    QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  UsePortSettings(link, dialog.Saved());
  return true;
}

bool DialogBoxComms(LinkRecord& link, int reserved) {
  platform::QtInteractions interactions;
  return DialogBoxComms(link, reserved, interactions);
}

} // namespace comms
