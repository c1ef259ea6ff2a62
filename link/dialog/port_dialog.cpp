// The modal "Setting Port" dialog: edits the port settings of the link
// (transport, TCP host and port, Unix socket path, time-out), saves them to
// the settings file and hands them to the record.

#include "link/dialog/port_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include "link/comms.h"

namespace comms {
namespace {

constexpr char DIALOG_TITLE[] = "Setting Port";
const std::string DAMAGE_TEXT =
    "The settings file is damaged; the defaults stand in for it, and OK saves these settings over it.\n";

// Widgets carry object names so that tests and accessibility tools find them.
class PortDialog final : public QDialog {
public:
  // `damage`: why the settings file could not be used, when it could not.
  PortDialog(const PortSettings& current, const std::optional<base::Error>& damage, QWidget* owner)
      : QDialog(owner) {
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
  PortSettings Edited() const {
    PortSettings s;
    s.transport = m_tcp->isChecked()    ? Transport::Tcp
                  : m_unix->isChecked() ? Transport::Unix
                                        : Transport::BuiltIn;
    s.host = m_host->text().trimmed().toStdString();
    s.tcp_port = static_cast<uint16_t>(m_port->value());
    s.socket_path = m_socket->text().toStdString();
    s.timeout_ms = static_cast<uint32_t>(m_timeout->value());
    return s;
  }

  void UpdateFields() {
    m_host->setEnabled(m_tcp->isChecked());
    m_port->setEnabled(m_tcp->isChecked());
    m_socket->setEnabled(m_unix->isChecked());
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
  PortSettings m_saved;
};

} // namespace

bool DialogBoxComms(LinkRecord& link, int reserved) {
  (void)reserved;
  // A window needs the program's application object (a windowed program)
  // and its UI thread.
  const QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr || QThread::currentThread() != app->thread()) return false;
  PortDialog dialog(CurrentPortSettings(link), LoadPortSettingsChecked().damage,
                    QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  UsePortSettings(link, dialog.Saved());
  return true;
}

} // namespace comms
