#pragma once

// A packer for the tests, kept slow and plain so that the real one can be
// checked against it byte for byte.

#include <cstdint>
#include <vector>

namespace cheatsmith::test {

// The packer written straight from its search rule: every earlier position
// of the window in increasing order, each run followed to its end, a
// candidate kept when its run is at least 2 and at least as long as the best.
// `in` must not be empty.
std::vector<uint8_t> ReferencePack(const std::vector<uint8_t>& in);

} // namespace cheatsmith::test
