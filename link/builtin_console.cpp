/*
 * Builds the console behind the built-in transport from the port settings, and checks paths that
 * may be named as cards. Failures of the layers below are handed on, as the error itself or as its
 * message, so that callers can say why a card or reader was refused.
 */
#include "link/builtin_console.h"

#include <cerrno>

#include <sys/stat.h>

#include "cardfile/card_container.h"
#include "cardreader/reader_client.h"
#include "cardreader/serial_devices.h"
#include "cartsim/console.h"
#include "cartsim/default_console.h"

namespace comms {

base::Result<std::shared_ptr<cartsim::Console>> MakeBuiltInConsole(
    const PortSettings& settings, std::function<void(const std::string&)> reader_problem) {
  cartsim::ConsoleOptions options;
  options.card_paths = settings.card_paths;
  options.reader_problem = std::move(reader_problem);
  auto built = cartsim::BuildDefaultConsole(options);
  if (!built) return built.Failure();
  return std::shared_ptr<cartsim::Console>(std::move(*built));
}

std::optional<std::string> CardFileProblem(const std::string& path) {
  struct stat info {};
  // Only ENOENT means a fresh card; another stat failure, such as EACCES, goes on to the checks
  // below.
  if (stat(path.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
  // A serial device is asked whether a card reader answers on it.
  if (cardreader::IsSerialDevice(path)) {
    // The connection is a local dropped on return; only whether a reader answered matters here.
    const auto reader = cardreader::ReaderClient::Connect(path);
    if (!reader) return reader.Failure().Message();
    return std::nullopt;
  }
  const auto loaded = cardfile::LoadCardFile(path);
  if (!loaded) return loaded.Failure().Message();
  return std::nullopt;
}

std::vector<std::string> SerialDevices() { return cardreader::ListSerialDevices(); }

std::string DescribeSerialDevice(const std::string& path) {
  if (!cardreader::IsSerialDevice(path)) return path + ": not a serial device";
  return cardreader::DescribeDevice(path);
}

} // namespace comms
