#include "base/shift_jis_lead.h"

#include <cerrno>
#include <cstdint>

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// What the system's CP932 converter makes of one byte alone: a lead byte is
// an incomplete character (EINVAL); any other byte converts or is refused
// as illegal (EILSEQ).
bool IconvSaysIncomplete(iconv_t cd, uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  char out[16];
  char* in_p = in;
  char* out_p = out;
  size_t in_left = 1, out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const size_t done = iconv(cd, &in_p, &in_left, &out_p, &out_left);
  return done == static_cast<size_t>(-1) && errno == EINVAL;
}

TEST(ShiftJisLead, EveryByteAgreesWithTheSystemsCodePage932) {
  const iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP932 converter on this system";
  for (int b = 0; b <= 0xFF; ++b) {
    EXPECT_EQ(base::IsShiftJisLeadByte(static_cast<uint8_t>(b)),
              IconvSaysIncomplete(cd, static_cast<uint8_t>(b)))
        << "byte 0x" << std::hex << b;
  }
  iconv_close(cd);
}

TEST(ShiftJisLead, Boundaries) {
  struct Row {
    uint8_t byte;
    bool lead;
  };
  constexpr Row ROWS[] = {{0x7F, false}, {0x80, false}, {0x81, true}, {0x9F, true},  {0xA0, false},
                          {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false}, {0xFF, false}};
  for (const Row& row : ROWS) EXPECT_EQ(base::IsShiftJisLeadByte(row.byte), row.lead) << int(row.byte);
}

} // namespace
