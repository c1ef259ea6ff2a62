#pragma once

// The open end of a link record: the transport chosen by the port settings
// and the connection over it. Internal to libcomms.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/channel.h"
#include "link/link_failure.h"
#include "link/port_settings.h"

namespace cartsim {
class Console;
}

namespace comms {

class LinkPort {
public:
  LinkPort() = default;
  ~LinkPort() { Close(); }
  LinkPort(const LinkPort&) = delete;
  LinkPort& operator=(const LinkPort&) = delete;

  // Settings and console changes may come from another thread (the port
  // dialog); they wait here until the next Open().
  void SetPending(const PortSettings& settings);
  void SetPendingConsole(std::shared_ptr<cartsim::Console> console);
  PortSettings Settings();
  // Why the settings file read last could not be used; nothing when it
  // could, or once other settings stand in its place.
  void SetSettingsDamage(std::optional<base::Error> damage);
  std::optional<base::Error> SettingsDamage() const;

  // Takes pending changes and connects; `timeout_ms` bounds the connect.
  // False with Error() set when the cartridge cannot be reached.
  bool Open(uint32_t timeout_ms);
  bool IsOpen() const { return m_channel.IsOpen(); }
  // Drops the connection (the built-in cartridge's thread ends with it).
  void Close();
  // Takes pending changes without opening; true when there were any.
  bool TakePending();

  Channel& Link() { return m_channel; }
  uint8_t NextSeq() { return ++m_seq; }
  // A copy: the port dialog and status texts read it from other threads.
  std::string Error() const;

  // Why the last call on this port failed.
  LinkFailure last_failure = LinkFailure::None;

private:
  bool OpenBuiltIn();
  bool OpenTcp(uint32_t timeout_ms);
  bool OpenUnix(uint32_t timeout_ms);
  void SetError(std::string message);

  mutable std::mutex m_mutex; // guards the pending fields, m_settings, m_settings_damage and m_error
  std::optional<PortSettings> m_pending;
  std::optional<base::Error> m_settings_damage;
  std::shared_ptr<cartsim::Console> m_pending_console;
  PortSettings m_settings;

  std::shared_ptr<cartsim::Console> m_console; // the built-in cartridge, made on first use
  Channel m_channel;
  std::thread m_firmware; // serves the built-in cartridge's end
  uint8_t m_seq = 0;
  std::string m_error; // under m_mutex
};

} // namespace comms
