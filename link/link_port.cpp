#include "link/link_port.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "cartsim/console.h"
#include "cartsim/session.h"
#include "link/builtin_console.h"
#include "link/socket_connect.h"

namespace comms {

void LinkPort::SetPending(const PortSettings& settings) {
  std::lock_guard lock(m_mutex);
  m_pending = settings;
}

void LinkPort::SetPendingConsole(std::shared_ptr<cartsim::Console> console) {
  std::lock_guard lock(m_mutex);
  m_pending_console = std::move(console);
}

void LinkPort::SetSettingsDamage(std::optional<base::Error> damage) {
  std::lock_guard lock(m_mutex);
  m_settings_damage = std::move(damage);
}

std::optional<base::Error> LinkPort::SettingsDamage() const {
  std::lock_guard lock(m_mutex);
  return m_settings_damage;
}

PortSettings LinkPort::Settings() {
  std::lock_guard lock(m_mutex);
  return m_pending ? *m_pending : m_settings;
}

bool LinkPort::TakePending() {
  std::lock_guard lock(m_mutex);
  bool changed = false;
  if (m_pending) {
    // Other card files make another built-in cartridge; the old one writes
    // back what it still holds when its last connection lets it go.
    if (m_pending->card_paths != m_settings.card_paths) m_console.reset();
    m_settings = *m_pending;
    m_pending.reset();
    changed = true;
  }
  if (m_pending_console) {
    m_console = std::move(m_pending_console);
    changed = true;
  }
  return changed;
}

std::string LinkPort::Error() const {
  std::lock_guard lock(m_mutex);
  return m_error;
}

void LinkPort::SetError(std::string message) {
  std::lock_guard lock(m_mutex);
  m_error = std::move(message);
}

bool LinkPort::Open(uint32_t timeout_ms) {
  Close();
  TakePending();
  SetError({});
  switch (m_settings.transport) {
  case Transport::Tcp:
    return OpenTcp(timeout_ms);
  case Transport::Unix:
    return OpenUnix(timeout_ms);
  case Transport::BuiltIn:
    break;
  }
  return OpenBuiltIn();
}

void LinkPort::Close() {
  m_channel.Close();
  if (m_firmware.joinable()) m_firmware.join();
}

bool LinkPort::OpenBuiltIn() {
  if (!m_console) {
    auto built = MakeBuiltInConsole(m_settings);
    if (!built) {
      SetError(built.Failure().Message());
      return false;
    }
    m_console = std::move(*built);
  }
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    SetError(std::string("cannot make the built-in link: ") + std::strerror(errno));
    return false;
  }
  m_channel.Attach(fds[0]);
  m_firmware = std::thread([console = m_console, fd = fds[1]] { cartsim::ServeConnection(*console, fd); });
  return true;
}

bool LinkPort::OpenTcp(uint32_t timeout_ms) {
  std::string error;
  const int fd = ConnectTcp(m_settings.host, m_settings.tcp_port, timeout_ms, error);
  if (fd < 0) {
    SetError(std::move(error));
    return false;
  }
  m_channel.Attach(fd);
  return true;
}

bool LinkPort::OpenUnix(uint32_t timeout_ms) {
  std::string error;
  const int fd = ConnectUnix(m_settings.socket_path, timeout_ms, error);
  if (fd < 0) {
    SetError(std::move(error));
    return false;
  }
  m_channel.Attach(fd);
  return true;
}

} // namespace comms
