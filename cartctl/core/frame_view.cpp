/*
 * Checks what the user asks to see of a frame buffer source, settles it against what that source
 * offers, and describes a source as text or JSON. ParseViewRequest looks at the flags without
 * knowing the source and leaves unset what was not given. PlanView then lays the request over the
 * source's defaults and makes the checks that need both, such as whether a palette is needed and
 * fits. Refusals are BadValue errors whose message starts with the flag concerned.
 */
#include "cartctl/core/frame_view.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace cartctl {
namespace {

using framegrab::FrameRect;
using framegrab::ViewDepth;

// ExitStatusOf maps BadValue to the bad command line status, so these refusals count as the user's
// typing, not as a local file failure.
base::Error Bad(const std::string& message) { return base::Error(base::ErrorCode::BadValue, message); }

// Decimal numbers separated by commas, exactly `count` of them.
std::optional<std::vector<uint32_t>> Numbers(const std::string& text, size_t count) {
  // "0,0,320,240" with a count of 4 gives {0, 0, 320, 240}. The count is compared after the whole
  // text is read, so too many numbers are refused just as too few are.
  std::vector<uint32_t> numbers;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string part =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first character that is no digit, so the end has to be compared too:
    // "12a" would otherwise pass as 12. Signs, spaces, values past 32 bits and empty parts, as in
    // "1,,2" or after a trailing comma, are refused as well.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    numbers.push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (numbers.size() != count) return std::nullopt;
  return numbers;
}

std::string ModeText(const framegrab::TimImage& tim) { return framegrab::TimModeName(tim.mode); }

} // namespace

base::Result<FrameRect> ParseFrameRect(const std::string& text) {
  const auto n = Numbers(text, 4);
  if (!n) return Bad("--rect: expected X,Y,W,H (decimal numbers), found \"" + text + "\"");
  const FrameRect rect{(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
  // A zero size gets its own message, ahead of the bounds check, whose text speaks of reaching
  // past the edge.
  if (rect.width == 0 || rect.height == 0)
    return Bad("--rect: expected W and H of 1 or more, found \"" + text + "\"");
  if (!framegrab::RectInside(rect))
    return Bad("--rect: " + framegrab::RectText(rect) +
               " reaches past the 1024 x 512 frame buffer (X and W in 16-bit words, Y and H in lines)");
  return rect;
}

base::Result<ViewRequest> ParseViewRequest(const Invocation& invocation) {
  ViewRequest request;
  if (invocation.rect) {
    auto rect = ParseFrameRect(*invocation.rect);
    if (!rect) return rect.Failure();
    request.rect = *rect;
  }
  if (const std::string* depth = invocation.Value("--depth")) {
    const auto bits = Numbers(*depth, 1);
    // A number that is no known depth and a text that is no number both end as an empty value
    // here, so one message covers both.
    const auto parsed = bits ? framegrab::ViewDepthFromBits((*bits)[0]) : std::nullopt;
    if (!parsed) return Bad("--depth: expected 4, 8, 15 or 24, found \"" + *depth + "\"");
    request.depth = *parsed;
  }
  if (const std::string* clut = invocation.Value("--clut")) {
    const auto n = Numbers(*clut, 2);
    if (!n) return Bad("--clut: expected X,Y (decimal numbers), found \"" + *clut + "\"");
    // This checks the palette's first entry alone. How far it reaches depends on the depth, which
    // may come from the source, so PlanView checks the rest.
    if ((*n)[0] >= framegrab::FRAME_BUFFER_WORDS_ACROSS || (*n)[1] >= framegrab::FRAME_BUFFER_LINES)
      return Bad("--clut: " + *clut + " is outside the 1024 x 512 frame buffer");
    request.clut = FrameRect{(*n)[0], (*n)[1], 0, 0};
  }
  request.transparent = invocation.Has("--transparent");
  return request;
}

base::Result<ViewPlan> PlanView(const framegrab::FrameSource& source, const ViewRequest& request) {
  // Starts from the source's own rectangle and options; the fields set in the request then replace
  // them one by one.
  ViewPlan plan{source.DefaultRect(), source.DefaultOptions()};
  if (request.rect) plan.rect = *request.rect;
  if (request.depth) plan.options.depth = *request.depth;
  // The palette size follows from the final depth, after --depth has been applied; 0 means that
  // the view uses no palette.
  const uint32_t entries = framegrab::PaletteEntries(plan.options.depth);
  if (request.clut) {
    if (entries == 0)
      return Bad("--clut: only for 4- and 8-bit views; this one is " +
                 std::to_string(framegrab::Bits(plan.options.depth)) + "-bit");
    plan.options.clut_x = request.clut->x;
    plan.options.clut_y = request.clut->y;
  } else if (entries > 0 && !(source.tim && source.tim->has_clut)) {
    // A TIM without a palette ends here as well when seen at 4 or 8 bits, since its defaults hold
    // no palette position to fall back on.
    return Bad("--depth " + std::to_string(framegrab::Bits(plan.options.depth)) +
               ": needs --clut X,Y, the position of the palette in the frame buffer");
  }
  // Applies to a position from the source's defaults as well as to one from --clut. An 8-bit view
  // has 256 entries in one line, so --clut 800,0 would end at word 1056 and is refused.
  if (entries > 0 && !framegrab::RectInside(FrameRect{plan.options.clut_x, plan.options.clut_y, entries, 1}))
    return Bad("--clut: a palette of " + std::to_string(entries) + " entries at " +
               std::to_string(plan.options.clut_x) + "," + std::to_string(plan.options.clut_y) +
               " reaches past the 1024 x 512 frame buffer");
  // A rectangle one word wide holds 2 bytes, less than one 24-bit pixel, so its picture would have
  // no width.
  if (framegrab::PictureWidth(plan.rect.width, plan.options.depth) == 0)
    return Bad("--rect: " + framegrab::RectText(plan.rect) + " holds no whole 24-bit pixel (3 bytes each)");
  plan.options.zero_transparent = request.transparent;
  return plan;
}

std::string FrameInfoText(const framegrab::FrameSource& source) {
  std::string text;
  // Without a TIM the size is the fixed frame buffer, so there is no picture or palette to
  // describe.
  if (!source.tim) {
    text = std::string(source.kind == framegrab::SourceKind::Emulator ? "emulator frame buffer"
                                                                      : "frame buffer dump") +
           ", " + std::to_string(source.byte_count) + " bytes: 1024 x 512 16-bit words\n";
    return text;
  }
  const framegrab::TimImage& tim = *source.tim;
  text = "TIM file, " + std::to_string(source.byte_count) + " bytes, " + ModeText(tim) + "\n";
  text += "picture: " + framegrab::RectText(tim.image_rect) + " (16-bit words x lines), " +
          std::to_string(framegrab::TimPictureWidth(tim)) + " x " + std::to_string(tim.image_rect.height) +
          " pixels\n";
  if (tim.has_clut)
    text += "palette: " + framegrab::RectText(tim.clut_rect) + ", " + std::to_string(tim.clut_words.size()) +
            " entries\n";
  else
    text += "palette: none\n";
  return text;
}

std::string FrameInfoJson(const framegrab::FrameSource& source) {
  const char* kind = source.kind == framegrab::SourceKind::Tim        ? "tim"
                     : source.kind == framegrab::SourceKind::Emulator ? "url"
                                                                      : "dump";
  nlohmann::json doc = {{"source", kind}, {"name", source.name}, {"bytes", source.byte_count}};
  if (source.tim) {
    const framegrab::TimImage& tim = *source.tim;
    doc["mode"] = ModeText(tim);
    // Indexed by the mode's numeric value, so the order must follow the enum, and a mode added
    // there needs an entry here.
    static constexpr unsigned MODE_BITS[] = {4, 8, 16, 24, 16};
    doc["bits"] = MODE_BITS[static_cast<size_t>(tim.mode)];
    doc["x"] = tim.image_rect.x;
    doc["y"] = tim.image_rect.y;
    doc["width"] = tim.image_rect.width;
    doc["height"] = tim.image_rect.height;
    doc["pixels_across"] = framegrab::TimPictureWidth(tim);
    if (tim.has_clut)
      doc["clut"] = {{"x", tim.clut_rect.x},
                     {"y", tim.clut_rect.y},
                     {"width", tim.clut_rect.width},
                     {"height", tim.clut_rect.height},
                     {"entries", tim.clut_words.size()}};
    else
      doc["clut"] = nullptr;
  }
  // nlohmann::json sorts object keys by name, so the output order is not the order of the
  // assignments above.
  return doc.dump(2) + "\n";
}

} // namespace cartctl
