#pragma once

// The serial devices a card reader may be on, and what answers on one.

#include <string>
#include <vector>

#include "cardreader/reader_client.h"

namespace cardreader {

// The USB serial devices in `folder` (ttyACM*, ttyUSB*), whole paths,
// sorted.
std::vector<std::string> ListSerialDevices(const std::string& folder = "/dev");

// "card reader, firmware 0.7" when a reader answers on `path`, otherwise
// why not ("/dev/ttyUSB0: no answer to identify").
std::string DescribeDevice(const std::string& path, ReaderTimeouts timeouts = {});

} // namespace cardreader
