// sound dump | list | get | scan, on soundscope's core. `sound scan` and
// `sound get --from` read a file and never touch the link.

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/file_name.h"
#include "base/same_file.h"
#include "cartctl/app/commands.h"
#include "cartctl/app/progress.h"
#include "cartctl/app/report.h"
#include "cartctl/core/exit_status.h"
#include "cartctl/core/listings.h"
#include "cartctl/core/rect_text.h"
#include "cartctl/core/sample_start.h"
#include "soundscope/core/console_load.h"
#include "soundscope/core/pitch.h"
#include "soundscope/core/sample_file.h"
#include "soundscope/core/sample_decoder.h"
#include "soundscope/core/sample_scan.h"
#include "soundscope/core/sound_files.h"
#include "soundscope/core/sound_memory.h"
#include "soundscope/core/vag_header.h"
#include "soundscope/core/wav_file.h"
#include "spuenc/core/adpcm_block.h"
#include "spuenc/core/vag_file.h"

namespace cartctl {
namespace {

constexpr uint32_t MAX_RATE = 192000;

// How `sound get` writes the sample: the file's kind by its name, the
// header, and the rate for a sample without one of its own.
struct SaveChoice {
  std::string path;
  std::string ext;
  bool header = false;
  std::optional<uint32_t> rate;
};

base::Result<SaveChoice> ReadSaveChoice(const Invocation& inv) {
  SaveChoice choice;
  choice.path = inv.operands[1];
  choice.ext = base::LowerExtension(choice.path);
  if (choice.ext != ".vag" && choice.ext != ".wav")
    return base::Error(base::ErrorCode::BadValue,
                       "FILE: expected a name ending in .vag or .wav, found " + choice.path);
  choice.header = inv.Has("--header");
  if (choice.header && choice.ext != ".vag")
    return base::Error(base::ErrorCode::BadValue, "--header: only for a FILE ending in .vag, found " + choice.path);
  if (const std::string* text = inv.Value("--rate")) {
    char* end = nullptr;
    const unsigned long rate = std::strtoul(text->c_str(), &end, 10);
    if (text->empty() || *end != '\0' || !std::isdigit(static_cast<unsigned char>((*text)[0])) || rate == 0 ||
        rate > MAX_RATE)
      return base::Error(base::ErrorCode::BadValue,
                         "--rate: expected samples per second from 1 to 192000, found \"" + *text + "\"");
    choice.rate = static_cast<uint32_t>(rate);
  }
  if (inv.Value("--from") && inv.Has("--force"))
    return base::Error(base::ErrorCode::BadValue,
                       "--force: only for sound memory; with --from, OFFSET is a start `sound scan` lists");
  return choice;
}

// Writes the blocks as the choice says: .vag its blocks (after the 48-byte
// header with --header), .wav its decoded PCM with its loop, at its own rate
// when it has one, else --rate, else the viewer's starting rate. At most
// `max_values` values are decoded.
base::Status SaveBlocks(std::span<const uint8_t> blocks, std::optional<uint32_t> own_rate, const SaveChoice& choice,
                        size_t max_values) {
  const uint32_t rate = own_rate ? *own_rate : choice.rate.value_or(soundscope::START_RATE);
  if (choice.ext == ".vag") {
    if (!choice.header) return soundscope::SaveBytes(choice.path, blocks);
    return soundscope::SaveBytes(choice.path,
                                 soundscope::BuildHeaderedVag(blocks, rate, spuenc::VagName(choice.path)));
  }
  std::vector<int16_t> pcm(max_values);
  const soundscope::DecodedSample decoded = soundscope::DecodeSample(blocks, 0, pcm);
  const auto wav = soundscope::BuildLoopedWavFile(std::span<const int16_t>(pcm).first(decoded.samples), rate,
                                                  decoded.loop_start);
  return soundscope::SaveBytes(choice.path, wav);
}

// The sample as a file: its blocks as they lie in sound memory.
base::Status SaveSample(std::span<const uint8_t> memory, const std::string& offset_text, const SaveChoice& choice) {
  const auto offset = ParseOffset(offset_text);
  if (!offset) return offset.Failure();
  const auto blocks = soundscope::SampleVagBytes(memory, *offset);
  if (blocks.empty())
    return base::Error(base::ErrorCode::BadValue,
                       "OFFSET: no sample blocks at " + soundscope::SampleName(*offset));
  return SaveBlocks(blocks, std::nullopt, choice, soundscope::PLAY_BUFFER_SAMPLES);
}

std::string HexOffset(uint64_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(offset));
  return text;
}

base::Result<uint64_t> ParseFileOffset(const std::string& text) {
  std::string digits = text;
  if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) digits = digits.substr(2);
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
    return base::Error(base::ErrorCode::BadValue, "OFFSET: expected a hex offset, found \"" + text + "\"");
  return value;
}

// `sound get --from FILE`: the sample `sound scan` lists at OFFSET.
base::Status GetFromFile(const Invocation& inv) {
  const auto choice = ReadSaveChoice(inv);
  if (!choice) return choice.Failure();
  const auto offset = ParseFileOffset(inv.operands[0]);
  if (!offset) return offset.Failure();
  const std::string& source = *inv.Value("--from");
  if (const base::Status apart = base::CheckOutputIsNotInput(source, choice->path); !apart) return apart;
  const auto file = soundscope::SampleFile::Open(source);
  if (!file) return file.Failure();
  const soundscope::FileScanResult scan = file->Scan();
  const soundscope::FoundSample* before = nullptr;
  const soundscope::FoundSample* after = nullptr;
  for (const soundscope::FoundSample& sample : scan.samples) {
    if (sample.offset == *offset) {
      const auto blocks = file->Blocks(sample);
      if (!blocks) return blocks.Failure();
      return SaveBlocks(*blocks, sample.rate, *choice, blocks->size() / adpcm::BLOCK_BYTES * adpcm::SAMPLES_PER_BLOCK);
    }
    if (sample.offset < *offset && (!before || sample.offset > before->offset)) before = &sample;
    if (sample.offset > *offset && (!after || sample.offset < after->offset)) after = &sample;
  }
  std::string message = "no sample starts at " + HexOffset(*offset) + " in " + source;
  if (scan.samples.empty()) {
    message += " (the file holds no sample)";
  } else {
    message += " (nearest:";
    if (before) message += " " + HexOffset(before->offset);
    if (after) message += std::string(before ? "," : "") + " " + HexOffset(after->offset);
    message += ")";
  }
  return base::Error(base::ErrorCode::BadValue, message);
}

base::Status Scan(const Invocation& inv) {
  const auto file = soundscope::SampleFile::Open(inv.operands[0]);
  if (!file) return file.Failure();
  const soundscope::FileScanResult scan = file->Scan();
  const std::string text = inv.Has("--json") ? ScanListJson(scan.samples) : ScanListText(scan.samples);
  std::fputs(text.c_str(), stdout);
  return {};
}

base::Status Run(Context& context) {
  const Invocation& inv = context.invocation;
  const std::string name = inv.command->name;
  std::optional<SaveChoice> choice;
  if (name == "sound get") {
    // Check the file name and the flags before the half-megabyte transfer.
    auto read = ReadSaveChoice(inv);
    if (!read) return read.Failure();
    choice = *read;
    if (auto offset = ParseOffset(inv.operands[0]); !offset) return offset.Failure();
  }
  ProgressBar bar(context.link, "sound memory");
  auto memory = soundscope::LoadFromConsole(context.link, [&bar] { bar.Start(); });
  bar.Stop();
  if (!memory) return memory.Failure();
  if (name == "sound dump") return soundscope::SaveBytes(inv.operands[0], *memory);
  const std::vector<uint32_t> starts = soundscope::ScanSamples(*memory);
  if (name == "sound get") {
    // An offset inside a sample, or between samples, is a typing slip far
    // more often than a wish: only --force takes the blocks from there.
    if (!inv.Has("--force"))
      if (const base::Status start = CheckSampleStart(starts, *ParseOffset(inv.operands[0])); !start)
        return start;
    return SaveSample(*memory, inv.operands[0], *choice);
  }
  std::vector<SampleEntry> samples;
  for (const uint32_t start : starts) {
    const auto extent = soundscope::MeasureSample(*memory, start);
    samples.push_back({start, extent.bytes, extent.has_end_block});
  }
  const std::string text = inv.Has("--json") ? SoundListJson(samples) : SoundListText(samples);
  std::fputs(text.c_str(), stdout);
  return {};
}

} // namespace

int RunSoundCommand(Context& context) { return RunClaimed(context, Run); }

bool UsesOnlyFiles(const Invocation& invocation) {
  const std::string name = invocation.command->name;
  return name == "sound scan" || (name == "sound get" && invocation.Value("--from") != nullptr);
}

int RunSoundFileCommand(Context& context) {
  const Invocation& inv = context.invocation;
  const base::Status status = inv.command->name == std::string("sound scan") ? Scan(inv) : GetFromFile(inv);
  if (!status) return Fail(context, status.Failure());
  return EXIT_DONE;
}

} // namespace cartctl
