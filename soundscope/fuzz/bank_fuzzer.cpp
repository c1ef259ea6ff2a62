// Any bytes as a sound bank file (header and body in one): the header
// parser and the listing of its samples never read outside the input, and
// every listed sample lies in the body.

#include <cstddef>
#include <cstdint>
#include <span>

#include "soundscope/core/sound_bank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto bank = soundscope::ParseBankHeader(bytes);
  if (!bank) return 0;
  if (bank->header_bytes > size) __builtin_trap();
  const auto body = bytes.subspan(bank->header_bytes);
  const auto samples = soundscope::BankSamples(*bank, body, bank->header_bytes);
  if (!samples) return 0;
  for (const soundscope::FoundSample& sample : *samples) {
    if (sample.offset < bank->header_bytes || sample.offset - bank->header_bytes + sample.Bytes() > body.size())
      __builtin_trap();
    if (sample.tone >= 0 && (!sample.rate || *sample.rate == 0)) __builtin_trap();
  }
  return 0;
}
