#pragma once

// `cartctl frame view SOURCE OUT [--rect X,Y,W,H] [--depth 4|8|15|24]
// [--clut X,Y] [--transparent]` and `cartctl frame info SOURCE [--json]`:
// what to show of a dump, a TIM file or an emulator's frame buffer, and
// what such a source holds.
//
// --rect is in frame buffer units, as the frame buffer is addressed: X and
// W in 16-bit words, Y and H in lines, wholly inside the 1024 x 512 frame
// buffer (no wrapping, unlike `frame grab`). Without it: the whole frame
// buffer, or a TIM's own picture. --depth: 4, 8, 15 (16 reads as 15) or
// 24; without it 15, or a TIM's own depth. --clut X,Y: the palette's
// position for 4- and 8-bit views; a dump or URL seen at 4 or 8 bits needs
// it, a TIM brings its own. --transparent: a pixel whose 16-bit value is 0
// is written transparent (PNG only).

#include <optional>
#include <string>

#include "base/error.h"
#include "cartctl/core/invocation.h"
#include "framegrab/core/frame_decode.h"
#include "framegrab/core/frame_source.h"

namespace cartctl {

struct ViewRequest {
  std::optional<framegrab::FrameRect> rect;
  std::optional<framegrab::ViewDepth> depth;
  std::optional<framegrab::FrameRect> clut; // x, y only
  bool transparent = false;
};

// "X,Y,W,H" as decimal numbers, inside the frame buffer. BadValue names
// the field and what was found.
base::Result<framegrab::FrameRect> ParseFrameRect(const std::string& text);

// The view flags of the invocation, each checked on its own.
base::Result<ViewRequest> ParseViewRequest(const Invocation& invocation);

struct ViewPlan {
  framegrab::FrameRect rect;
  framegrab::DecodeOptions options;
};

// The request over the source's defaults. BadValue for --clut at 15 or 24
// bits, for a 4- or 8-bit view of a source without a palette and no
// --clut, and for a palette that does not fit (as DecodeRect checks it).
base::Result<ViewPlan> PlanView(const framegrab::FrameSource& source, const ViewRequest& request);

// What `frame info` prints: lines for people, or one JSON document
// {"source":"tim"|"dump"|"url","name":...,"bytes":N, and for a TIM
// "mode":"4-bit","bits":4,"x","y","width" (words),"height","pixels_across",
// "clut":{"x","y","width","height","entries"} or null}.
std::string FrameInfoText(const framegrab::FrameSource& source);
std::string FrameInfoJson(const framegrab::FrameSource& source);

} // namespace cartctl
