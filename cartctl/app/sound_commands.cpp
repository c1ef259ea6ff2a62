// sound dump | list | get, on soundscope's core.

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/file_name.h"
#include "cartctl/app/commands.h"
#include "cartctl/app/progress.h"
#include "cartctl/app/report.h"
#include "cartctl/core/exit_status.h"
#include "cartctl/core/listings.h"
#include "cartctl/core/rect_text.h"
#include "link/link_claim.h"
#include "soundscope/core/console_load.h"
#include "soundscope/core/pitch.h"
#include "soundscope/core/sample_decoder.h"
#include "soundscope/core/sample_scan.h"
#include "soundscope/core/sound_files.h"
#include "soundscope/core/sound_memory.h"
#include "soundscope/core/wav_file.h"

namespace cartctl {
namespace {

// The sample as a file: .vag its blocks as they lie in sound memory, .wav
// its decoded PCM at the viewer's starting rate, with its loop.
base::Status SaveSample(std::span<const uint8_t> memory, const std::string& offset_text,
                        const std::string& path) {
  const std::string ext = base::LowerExtension(path);
  if (ext != ".vag" && ext != ".wav")
    return base::Error(base::ErrorCode::BadValue,
                       "FILE: expected a name ending in .vag or .wav, found " + path);
  const auto offset = ParseOffset(offset_text);
  if (!offset) return offset.Failure();
  const auto blocks = soundscope::SampleVagBytes(memory, *offset);
  if (blocks.empty())
    return base::Error(base::ErrorCode::BadValue,
                       "OFFSET: no sample blocks at " + soundscope::SampleName(*offset));
  if (ext == ".vag") return soundscope::SaveBytes(path, blocks);
  std::vector<int16_t> pcm(soundscope::PLAY_BUFFER_SAMPLES);
  const soundscope::DecodedSample decoded = soundscope::DecodeSample(memory, *offset, pcm);
  const auto wav = soundscope::BuildLoopedWavFile(std::span<const int16_t>(pcm).first(decoded.samples),
                                                  soundscope::START_RATE, decoded.loop_start);
  return soundscope::SaveBytes(path, wav);
}

base::Status Run(Context& context) {
  const Invocation& inv = context.invocation;
  const std::string name = inv.command->name;
  if (name == "sound get") {
    // Check the file name before the half-megabyte transfer.
    const std::string ext = base::LowerExtension(inv.operands[1]);
    if (ext != ".vag" && ext != ".wav")
      return base::Error(base::ErrorCode::BadValue,
                         "FILE: expected a name ending in .vag or .wav, found " + inv.operands[1]);
    if (auto offset = ParseOffset(inv.operands[0]); !offset) return offset.Failure();
  }
  ProgressBar bar(context.link, "sound memory");
  auto memory = soundscope::LoadFromConsole(context.link, [&bar] { bar.Start(); });
  bar.Stop();
  if (!memory) return memory.Failure();
  if (name == "sound dump") return soundscope::SaveBytes(inv.operands[0], *memory);
  if (name == "sound get") return SaveSample(*memory, inv.operands[0], inv.operands[1]);
  std::vector<SampleEntry> samples;
  for (const uint32_t start : soundscope::ScanSamples(*memory)) {
    const auto extent = soundscope::MeasureSample(*memory, start);
    samples.push_back({start, extent.bytes, extent.has_end_block});
  }
  const std::string text = inv.Has("--json") ? SoundListJson(samples) : SoundListText(samples);
  std::fputs(text.c_str(), stdout);
  return {};
}

} // namespace

int RunSoundCommand(Context& context) {
  auto claim = comms::LinkClaim::Try(context.link);
  if (!claim) return Fail(context, base::Error(base::ErrorCode::Link, "the link is busy"));
  const base::Status status = Run(context);
  if (!status) return Fail(context, status.Failure());
  return EXIT_DONE;
}

} // namespace cartctl
