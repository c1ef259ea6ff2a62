// frame view and frame info: dumps, TIM files and emulators' frame buffers,
// on framegrab's core. No link.

#include <cstdio>
#include <string>

#include "base/file_name.h"
#include "cartctl/app/commands.h"
#include "cartctl/app/report.h"
#include "cartctl/core/exit_status.h"
#include "cartctl/core/frame_view.h"
#include "framegrab/core/decoded_image_file.h"
#include "framegrab/core/emulator_frame.h"
#include "framegrab/core/frame_source.h"

namespace cartctl {
namespace {

// A source that cannot be read ends as a file that cannot be read (status
// 4), whatever the server answered; a bad value stays a bad command line.
base::Result<framegrab::FrameSource> Open(const std::string& name) {
  auto source = framegrab::OpenFrameSource(name, framegrab::VramLimits());
  if (!source && source.Failure().Code() != base::ErrorCode::BadValue)
    return base::Error(base::ErrorCode::Io, source.Failure().Message());
  return source;
}

base::Status View(const Invocation& inv) {
  const std::string& out = inv.operands[1];
  const std::string extension = base::LowerExtension(out);
  if (extension != ".png" && extension != ".bmp")
    return base::Error(base::ErrorCode::BadValue,
                       "OUT: expected a name ending in .png or .bmp, found " + out);
  auto request = ParseViewRequest(inv);
  if (!request) return request.Failure();
  auto source = Open(inv.operands[0]);
  if (!source) return source.Failure();
  auto plan = PlanView(*source, *request);
  if (!plan) return plan.Failure();
  framegrab::DecodedImage image;
  if (const base::Status decoded = framegrab::DecodeRect(source->frame, plan->rect, plan->options, image);
      !decoded)
    return decoded;
  if (const base::Status written = framegrab::WriteDecodedImage(out, image, request->transparent); !written)
    return written;
  std::string palette;
  if (framegrab::PaletteEntries(plan->options.depth) > 0)
    palette = " through the palette at " + std::to_string(plan->options.clut_x) + "," +
              std::to_string(plan->options.clut_y);
  std::fprintf(stderr, "cartctl: %s at %u bits (%ux%u pixels)%s, into %s\n",
               framegrab::RectText(plan->rect).c_str(), framegrab::Bits(plan->options.depth), image.width,
               image.height, palette.c_str(), out.c_str());
  return {};
}

base::Status Info(const Invocation& inv) {
  auto source = Open(inv.operands[0]);
  if (!source) return source.Failure();
  const std::string text = inv.Has("--json") ? FrameInfoJson(*source) : FrameInfoText(*source);
  std::fputs(text.c_str(), stdout);
  return {};
}

} // namespace

int RunFrameFileCommand(Context& context) {
  const Invocation& inv = context.invocation;
  const base::Status status = std::string(inv.command->name) == "frame view" ? View(inv) : Info(inv);
  if (!status) return Fail(context, status.Failure());
  return EXIT_DONE;
}

} // namespace cartctl
