// cardreadersim: a card reader on a pseudo-terminal, serving a raw card
// image file. Prints the device path, then answers until interrupted;
// every frame written goes to the image file at once.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/file_io.h"
#include "cartsim/reader/reader_simulator.h"

namespace {

constexpr const char* USAGE =
    "usage: cardreadersim [options] IMAGE\n"
    "Answers as a USB card reader on a new pseudo-terminal, over IMAGE (a raw\n"
    "card image of 131072 bytes, written frame by frame as the reader is told).\n"
    "Prints the device path to open, then serves until interrupted.\n"
    "  --bad-checksum N   read answers of frame N carry a wrong checksum\n"
    "  --bad-sector N     frame N answers \"bad sector\"\n"
    "  --unwritable N     writes of frame N are answered good but not kept\n"
    "  --silent-after K   stop answering once K bytes were sent\n"
    "  --dexdrive         answer as a DexDrive (38,400 baud) in place of an\n"
    "                     open reader (115,200 baud)\n"
    "  --real-baud        take the time the reader's baud rate takes, both ways\n"
    "  --in-memory        never write IMAGE\n";

std::atomic<bool> s_stop{false};

void OnSignal(int) { s_stop = true; }

bool Number(const char* text, unsigned long& value) {
  char* end = nullptr;
  value = std::strtoul(text, &end, 0);
  return end && *end == 0 && end != text;
}

} // namespace

int main(int argc, char** argv) {
  cartsim::ReaderFaults faults;
  std::string image_path;
  bool in_memory = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    unsigned long value = 0;
    const bool has_value = i + 1 < argc && Number(argv[i + 1], value);
    if (arg == "--help") {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (arg == "--dexdrive") {
      faults.dexdrive = true;
    } else if (arg == "--real-baud") {
      faults.real_baud = true;
    } else if (arg == "--in-memory") {
      in_memory = true;
    } else if ((arg == "--bad-checksum" || arg == "--bad-sector" || arg == "--unwritable") && has_value &&
               value < 1024) {
      (arg == "--bad-checksum" ? faults.bad_checksum_frame
                               : arg == "--bad-sector" ? faults.bad_sector_frame : faults.unwritable_frame) =
          static_cast<uint16_t>(value);
      ++i;
    } else if (arg == "--silent-after" && has_value) {
      faults.silent_after = value;
      ++i;
    } else if (!arg.empty() && arg[0] != '-' && image_path.empty()) {
      image_path = arg;
    } else {
      std::fprintf(stderr, "cardreadersim: bad argument: %s\n%s", arg.c_str(), USAGE);
      return 2;
    }
  }
  if (image_path.empty()) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  auto image = base::ReadWholeFile(image_path, 1 << 20);
  if (!image) {
    std::fprintf(stderr, "cardreadersim: %s\n", image.Failure().Message().c_str());
    return 1;
  }
  auto simulator = cartsim::ReaderSimulator::Create(std::move(*image), faults);
  if (!simulator) {
    std::fprintf(stderr, "cardreadersim: %s: %s\n", image_path.c_str(), simulator.Failure().Message().c_str());
    return 1;
  }
  int image_fd = -1;
  if (!in_memory) {
    image_fd = ::open(image_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (image_fd < 0) {
      std::fprintf(stderr, "cardreadersim: %s: cannot open for writing (use --in-memory)\n", image_path.c_str());
      return 1;
    }
    (*simulator)->OnWrite([image_fd](uint16_t frame, std::span<const uint8_t> bytes) {
      if (::pwrite(image_fd, bytes.data(), bytes.size(), static_cast<off_t>(frame) * 128) !=
          static_cast<ssize_t>(bytes.size()))
        std::fprintf(stderr, "cardreadersim: frame %u could not be written to the image\n", frame);
    });
  }
  std::printf("%s\n", (*simulator)->Path().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  (*simulator)->Serve(&s_stop);
  if (image_fd >= 0) ::close(image_fd);
  return 0;
}
