// Writes a test sound as a 16-bit mono PCM WAV file: a sine sweep rising
// from 100 Hz to 8 kHz (logarithmically) at half of full scale.
//   makewav OUT.wav RATE SECONDS
// Used by the demo, the benchmarks and the end-to-end tests, so the suite
// never needs a downloaded sample.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "base/file_io.h"
#include "base/integer_text.h"

namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: makewav OUT.wav RATE SECONDS\n");
    return 2;
  }
  const auto parsed_rate = base::ParseInteger<long>(argv[2]);
  const long rate = parsed_rate ? *parsed_rate : 0;
  const double seconds = std::strtod(argv[3], nullptr);
  if (rate <= 0 || rate > 1000000 || seconds < 0 || seconds > 7200) {
    std::fprintf(stderr, "makewav: RATE must be 1..1000000 and SECONDS 0..7200\n");
    return 2;
  }
  const auto count = static_cast<uint32_t>(seconds * static_cast<double>(rate));
  std::vector<uint8_t> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  PutU32(header, 36 + count * 2);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(header, 16);
  PutU16(header, 1);
  PutU16(header, 1);
  PutU32(header, static_cast<uint32_t>(rate));
  PutU32(header, static_cast<uint32_t>(rate * 2));
  PutU16(header, 2);
  PutU16(header, 16);
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  PutU32(header, count * 2);

  // Written like every other output: replaced whole, and never into a pipe
  // or device of that name.
  base::AtomicFile out;
  base::Status written = out.Open(argv[1]);
  if (written) written = out.Write(header);
  const double f0 = 100.0, f1 = 8000.0;
  const double duration = seconds > 0 ? seconds : 1.0;
  const double k = std::log(f1 / f0) / duration;
  std::vector<uint8_t> chunk;
  for (uint32_t i = 0; written && i < count; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(rate);
    const double phase = 2.0 * std::numbers::pi * f0 * (std::exp(k * t) - 1.0) / k;
    PutU16(chunk, static_cast<uint16_t>(static_cast<int16_t>(std::lround(16383.0 * std::sin(phase)))));
    if (chunk.size() >= 65536) {
      written = out.Write(chunk);
      chunk.clear();
    }
  }
  if (written) written = out.Write(chunk);
  if (written) written = out.Commit();
  if (!written) {
    std::fprintf(stderr, "makewav: %s\n", written.Failure().Message().c_str());
    return 1;
  }
  return 0;
}
