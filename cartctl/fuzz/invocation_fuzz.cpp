// The command line reader on any words: NUL bytes split the input into
// words; every word list gives an invocation or an error, and a rectangle
// or an offset is read only as far as its text goes, and frame view's
// flags are checked against a dump.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cartctl/core/frame_view.h"
#include "cartctl/core/invocation.h"
#include "cartctl/core/rect_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[i]);
  }
  const auto invocation = cartctl::ParseInvocation(words);
  if (invocation && invocation->rect) (void)cartctl::ParseRect(*invocation->rect, invocation->Has("--24"));
  if (invocation) {
    // frame view's flags over an empty dump's view.
    const auto request = cartctl::ParseViewRequest(*invocation);
    if (request) (void)cartctl::PlanView(framegrab::FrameSource{}, *request);
  }
  for (const std::string& word : words) {
    (void)cartctl::ParseOffset(word);
    (void)cartctl::ParseFileNumber(word);
  }
  (void)cartctl::NamedCommand(words);
  return 0;
}
