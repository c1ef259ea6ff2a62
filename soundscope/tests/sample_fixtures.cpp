#include "soundscope/tests/sample_fixtures.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "base/byte_io.h"

namespace soundscope::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t SECTOR = 2352;

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool Uniform(const uint8_t* b) { return std::all_of(b, b + 16, [&](uint8_t x) { return x == b[0]; }); }

constexpr char TEXT[] =
    "The sound bank lists programs and tones; each tone plays one sample at the note it names. "
    "Level 3: collect the keys before the gate closes. Press START to continue. ";

void AppendFiller(std::vector<uint8_t>& out, int kind, size_t size, std::mt19937& random) {
  switch (kind) {
  case 0:
    for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(random()));
    break;
  case 1: out.insert(out.end(), size, 0); break;
  default:
    for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(TEXT[i % (sizeof TEXT - 1)]));
    break;
  }
}

// Appends the fillers and samples of one stream; offsets in `placed` are
// positions in `out`.
void BuildStream(const std::vector<RealVag>& vags, std::vector<uint8_t>& out, std::vector<Placed>& placed,
                 std::mt19937& random, int turn) {
  for (size_t i = 0; i < vags.size(); ++i) {
    const int kind = static_cast<int>((i + turn) % 3);
    AppendFiller(out, kind, 16 * (37 + random() % 400), random);
    const RealVag& vag = vags[i];
    const bool header = (i + turn) % 2 == 0;
    if (header) {
      std::vector<uint8_t> h(48, 0);
      std::memcpy(h.data(), "VAGp", 4);
      base::StoreU32BE(h.data() + 4, 0x20);
      base::StoreU32BE(h.data() + 12, static_cast<uint32_t>(vag.body.size()));
      base::StoreU32BE(h.data() + 16, vag.rate);
      std::memcpy(h.data() + 32, "fixture", 7);
      out.insert(out.end(), h.begin(), h.end());
    }
    placed.push_back({out.size() + 16ull * vag.first_block, vag.blocks, header ? vag.rate : 0});
    out.insert(out.end(), vag.body.begin(), vag.body.end());
  }
  AppendFiller(out, 0, 16 * 300, random);
}

uint8_t Bcd(unsigned v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// Raw sectors of one form holding `data` (padded with noise), appended to
// `image`; `map` gets the file offset of every data byte.
void AppendSectors(std::vector<uint8_t>& image, const std::vector<uint8_t>& data, bool form2,
                   std::vector<uint64_t>& map, std::mt19937& random) {
  const size_t user = form2 ? 2324 : 2048;
  for (size_t at = 0; at < data.size(); at += user) {
    const size_t lba = image.size() / SECTOR + 150;
    std::vector<uint8_t> sector(SECTOR);
    for (auto& b : sector) b = static_cast<uint8_t>(random()); // error codes: any bytes
    const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    std::memcpy(sector.data(), sync, 12);
    sector[12] = Bcd(static_cast<unsigned>(lba / 4500));
    sector[13] = Bcd(static_cast<unsigned>(lba / 75 % 60));
    sector[14] = Bcd(static_cast<unsigned>(lba % 75));
    sector[15] = 2;
    const uint8_t sub[4] = {1, 0, static_cast<uint8_t>(form2 ? 0x20 | 0x04 : 0x08), 0};
    std::memcpy(sector.data() + 16, sub, 4);
    std::memcpy(sector.data() + 20, sub, 4);
    for (size_t i = 0; i < user; ++i) {
      const size_t from = at + i;
      if (from < data.size()) {
        sector[24 + i] = data[from];
        map.push_back(image.size() + 24 + i);
      } else {
        sector[24 + i] = static_cast<uint8_t>(random());
      }
    }
    image.insert(image.end(), sector.begin(), sector.end());
  }
}

} // namespace

std::vector<RealVag> LoadRealVags() {
  std::vector<RealVag> vags;
  const fs::path folder = fs::path(SUITE_SHARED_DATA) / "sound";
  if (!fs::is_directory(folder)) return vags;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".vag") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    if (bytes.size() < 64 || std::memcmp(bytes.data(), "VAGp", 4) != 0) continue;
    RealVag vag;
    vag.file = path.filename().string();
    vag.rate = base::LoadU32BE(bytes.data() + 16);
    vag.body.assign(bytes.begin() + 48, bytes.begin() + 48 + (bytes.size() - 48) / 16 * 16);
    const size_t count = vag.body.size() / 16;
    size_t b = 0;
    while (b < count && Uniform(vag.body.data() + 16 * b)) ++b;
    vag.first_block = static_cast<uint32_t>(b);
    while (b < count && (vag.body[16 * b + 1] & 1) == 0) ++b;
    vag.blocks = static_cast<uint32_t>(b + 1 - vag.first_block);
    vags.push_back(std::move(vag));
  }
  return vags;
}

BuiltFile EmbedInFillers(const std::vector<RealVag>& vags) {
  std::mt19937 random(2352);
  BuiltFile built;
  BuildStream(vags, built.bytes, built.placed, random, 0);
  return built;
}

BuiltFile BuildRawImage(const std::vector<RealVag>& vags) {
  std::mt19937 random(75);
  BuiltFile built;
  for (const bool form2 : {false, true}) {
    std::vector<uint8_t> stream;
    std::vector<Placed> placed;
    BuildStream(vags, stream, placed, random, form2 ? 1 : 0);
    std::vector<uint64_t> map;
    AppendSectors(built.bytes, stream, form2, map, random);
    for (Placed p : placed) {
      p.offset = map[p.offset];
      built.placed.push_back(p);
    }
  }
  return built;
}

std::vector<uint8_t> BuildBank(const std::vector<std::vector<uint8_t>>& samples) {
  const size_t programs = 2;
  const size_t header = 0x820 + programs * 512 + 512;
  std::vector<uint8_t> bank(header, 0);
  std::memcpy(bank.data(), "pBAV", 4);
  base::StoreU32LE(bank.data() + 4, 7);
  const size_t tones0 = std::min<size_t>(samples.size(), 16);
  base::StoreU16LE(bank.data() + 0x12, static_cast<uint16_t>(programs));
  base::StoreU16LE(bank.data() + 0x14, static_cast<uint16_t>(tones0 + 1));
  base::StoreU16LE(bank.data() + 0x16, static_cast<uint16_t>(samples.size()));
  bank[0x18] = 127;
  bank[0x19] = 64;
  bank[0x20 + 0 * 16] = static_cast<uint8_t>(tones0);
  bank[0x20 + 5 * 16] = 1;
  const auto tone = [&](size_t group, size_t t, int program, int sample, uint8_t centre) {
    uint8_t* r = bank.data() + 0x820 + group * 512 + t * 32;
    r[2] = 127;
    r[3] = 64;
    r[4] = centre;
    r[6] = 0;
    r[7] = 127;
    base::StoreU16LE(r + 0x1C, static_cast<uint16_t>(program));
    base::StoreU16LE(r + 0x1E, static_cast<uint16_t>(sample));
  };
  for (size_t t = 0; t < tones0; ++t) tone(0, t, 0, static_cast<int>(t + 1), 60);
  tone(1, 0, 5, 1, 72);
  uint8_t* table = bank.data() + header - 512;
  uint64_t body = 0;
  for (size_t n = 0; n < samples.size(); ++n) {
    base::StoreU16LE(table + 2 * (n + 1), static_cast<uint16_t>(samples[n].size() / 8));
    body += samples[n].size();
  }
  base::StoreU32LE(bank.data() + 0x0C, static_cast<uint32_t>(header + body));
  for (const auto& s : samples) bank.insert(bank.end(), s.begin(), s.end());
  return bank;
}

} // namespace soundscope::test
