#pragma once

// A console reached through libcomms over one of the transports, for tests
// and benchmarks: built-in (in-process), TCP on 127.0.0.1 (a free port) or
// a Unix socket in a fresh temporary folder.

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "cartsim/console.h"
#include "cartsim/default_console.h"
#include "cartsim/server.h"
#include "link/builtin_console.h"
#include "link/comms.h"

namespace linktest {

enum class Way { BuiltIn, Tcp, Unix };

inline const char* WayName(Way way) {
  switch (way) {
  case Way::Tcp:
    return "Tcp";
  case Way::Unix:
    return "Unix";
  case Way::BuiltIn:
    break;
  }
  return "BuiltIn";
}

class Rig {
public:
  explicit Rig(Way way, const cartsim::ConsoleOptions& options = {}, uint32_t timeout_ms = 3000) {
    console = std::move(*cartsim::BuildDefaultConsole(options));
    comms::PortSettings settings;
    settings.timeout_ms = timeout_ms;
    if (way == Way::BuiltIn) {
      comms::AttachConsole(link, console);
    } else {
      m_server = std::make_unique<cartsim::Server>(*console);
      if (way == Way::Tcp) {
        m_server->ListenTcp("127.0.0.1", 0, nullptr);
        settings.transport = comms::Transport::Tcp;
        settings.host = "127.0.0.1";
        settings.tcp_port = m_server->BoundTcpPort();
      } else {
        char folder[] = "/tmp/linktest-XXXXXX";
        m_folder = mkdtemp(folder) ? folder : "/tmp";
        settings.transport = comms::Transport::Unix;
        settings.socket_path = m_folder + "/cartsim.sock";
        m_server->ListenUnix(settings.socket_path, nullptr);
      }
      m_thread = std::thread([this] { m_server->Run(); });
    }
    comms::UsePortSettings(link, settings);
    ok = comms::SetCommsPort(link);
  }

  ~Rig() {
    comms::RestoreCommsPort(link);
    if (m_server) {
      m_server->Stop();
      m_thread.join();
      m_server.reset();
    }
    if (!m_folder.empty() && m_folder != "/tmp") rmdir(m_folder.c_str());
  }

  // Breaks every open connection from the cartridge's side.
  void Drop() {
    if (m_server) m_server->DropConnections();
  }
  bool HasServer() const { return m_server != nullptr; }

  std::shared_ptr<cartsim::Console> console;
  comms::LinkRecord link;
  bool ok = false;

private:
  std::unique_ptr<cartsim::Server> m_server;
  std::thread m_thread;
  std::string m_folder;
};

} // namespace linktest
