/*
 * Lists serial devices by file name alone, without opening them; asking what answers on one is a
 * full Connect, with its waits.
 */
#include "cardreader/serial_devices.h"

#include <algorithm>
#include <filesystem>

namespace cardreader {

std::vector<std::string> ListSerialDevices(const std::string& folder) {
  std::vector<std::string> devices;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("ttyACM") || name.starts_with("ttyUSB")) devices.push_back(entry.path().string());
  }
  // Directory order is unspecified. The sort compares text, so ttyUSB10 comes before ttyUSB2.
  std::sort(devices.begin(), devices.end());
  return devices;
}

std::string DescribeDevice(const std::string& path, ReaderTimeouts timeouts) {
  const auto reader = ReaderClient::Connect(path, timeouts);
  return reader ? reader->Description() : reader.Failure().Message();
}

} // namespace cardreader
