// frame grab, on framegrab's core.

#include <cstdio>
#include <optional>
#include <string>

#include "base/file_name.h"
#include "cartctl/app/commands.h"
#include "cartctl/app/progress.h"
#include "cartctl/app/report.h"
#include "cartctl/core/exit_status.h"
#include "cartctl/core/rect_text.h"
#include "framegrab/core/bmp_file.h"
#include "framegrab/core/png_file.h"
#include "framegrab/core/snap.h"
#include "link/link_claim.h"

namespace cartctl {
namespace {

// Captures part or all of the console's picture over the link and writes it as PNG or BMP, as the
// file name asks. The name and options are checked before the capture, so a mistyped command costs
// no transfer. RunFrameCommand holds the link claim around this and turns the Status into an exit
// status.
base::Status Run(Context& context) {
  const Invocation& inv = context.invocation;
  const std::string& path = inv.operands[0];
  const bool png = framegrab::HasPngExtension(path);
  if (!png && base::LowerExtension(path) != ".bmp")
    return base::Error(base::ErrorCode::BadValue,
                       "FILE: expected a name ending in .bmp or .png, found " + path);
  // Left empty when no --rect is given; Snap then gets a null pointer and takes the displayed
  // area.
  std::optional<framegrab::SnapRequest> request;
  if (inv.rect) {
    auto parsed = ParseRect(*inv.rect, inv.Has("--24"));
    if (!parsed) return parsed.Failure();
    request = *parsed;
  } else if (inv.Has("--24")) {
    // The displayed area comes in the depth the console displays.
    return base::Error(base::ErrorCode::BadValue,
                       "--24: goes with --rect; the displayed area keeps its own depth");
  }
  framegrab::SnapBuffers buffers;
  ProgressBar bar(context.link, "frame buffer");
  bar.Start();
  // Snap returns the area and depth it took, while the pixels land in buffers.picture.
  const auto area = framegrab::Snap(context.link, request ? &*request : nullptr, buffers);
  bar.Stop();
  if (!area) return area.Failure();
  const base::Status written =
      png ? framegrab::WritePngFile(path, buffers.picture) : framegrab::WriteBmpFile(path, buffers.picture);
  if (!written) return written;
  // Reports the area Snap returned, which matters without --rect, when the user named none.
  std::fprintf(stderr, "cartctl: %ux%u at %u,%u, %s bits, into %s\n", area->width, area->height, area->x,
               area->y, area->depth == framegrab::DEPTH_24 ? "24" : "15", path.c_str());
  return {};
}

} // namespace

// The claim lasts until this function returns, so it covers both the capture and the writing of
// the file.
int RunFrameCommand(Context& context) {
  auto claim = comms::LinkClaim::Try(context.link);
  if (!claim) return Fail(context, base::Error(base::ErrorCode::Link, "the link is busy"));
  const base::Status status = Run(context);
  if (!status) return Fail(context, status.Failure());
  return EXIT_DONE;
}

} // namespace cartctl
