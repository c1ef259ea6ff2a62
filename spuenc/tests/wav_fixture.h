/*
 * Turns a WavFields description into the bytes of a WAV file through MakeWav. The defaults
 * describe a valid mono 16-bit file, so a test changes only the fields it wants to differ. Values
 * are written as given, without checks, and Put16 and Put32 lay them out lowest byte first.
 */
#pragma once

// Builds WAV files byte by byte for the tests.

#include <cstdint>
#include <string>
#include <vector>

namespace spuenc_test {

struct WavFields {
  std::string form = "WAVE";
  std::string fmt_tag = "fmt ";
  uint32_t fmt_size = 16;
  uint16_t format_tag = 1;
  uint16_t channels = 1;
  uint32_t sample_rate = 44100;
  uint16_t bits = 16;
  std::vector<uint8_t> between; // whole chunks placed between fmt and data
  std::string data_tag = "data";
  int64_t data_size = -1; // -1: the real size of the samples
  std::vector<int16_t> samples;
  std::vector<uint8_t> trailing; // raw bytes after the samples
};

inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

inline std::vector<uint8_t> MakeWav(const WavFields& fields) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size stays 0, and the program's tests still expect such files to be accepted.
  Put32(out, 0);
  out.insert(out.end(), fields.form.begin(), fields.form.end());
  out.insert(out.end(), fields.fmt_tag.begin(), fields.fmt_tag.end());
  Put32(out, fields.fmt_size);
  std::vector<uint8_t> fmt;
  Put16(fmt, fields.format_tag);
  Put16(fmt, fields.channels);
  Put32(fmt, fields.sample_rate);
  Put32(fmt, fields.sample_rate * 2);
  Put16(fmt, 2);
  Put16(fmt, fields.bits);
  // Pads the 16 bytes written above with zeros, or cuts them, so that the chunk really is as long
  // as fmt_size says.
  fmt.resize(fields.fmt_size, 0);
  out.insert(out.end(), fmt.begin(), fmt.end());
  out.insert(out.end(), fields.between.begin(), fields.between.end());
  out.insert(out.end(), fields.data_tag.begin(), fields.data_tag.end());
  Put32(out, fields.data_size >= 0 ? static_cast<uint32_t>(fields.data_size)
                                 : static_cast<uint32_t>(fields.samples.size() * 2));
  for (int16_t s : fields.samples) Put16(out, static_cast<uint16_t>(s));
  out.insert(out.end(), fields.trailing.begin(), fields.trailing.end());
  return out;
}

} // namespace spuenc_test
