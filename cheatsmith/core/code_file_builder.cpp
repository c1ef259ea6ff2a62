/*
 * Compiles code list text and wraps the result in the form the options ask for. Bare code data
 * returns early; the other two modes append plain or packed code data to a save header and then
 * share the last steps, where FinishSaveData completes the save data and the name header goes in
 * front. Failures leave through Fail, with an empty file and the warnings gathered so far.
 */
#include "cheatsmith/core/code_file_builder.h"

#include "cheatsmith/core/code_packing.h"
#include "cheatsmith/core/save_file.h"

namespace cheatsmith {
namespace {

BuildResult Fail(CompileError error, uint32_t line = 0, std::vector<CompileWarning> warnings = {}) {
  BuildResult result;
  result.error = error;
  result.line = line;
  result.warnings = std::move(warnings);
  return result;
}

} // namespace

// Goes through CompileResult so that a build failure and a compile failure show the same text.
std::string BuildResult::Message() const {
  CompileResult compile;
  compile.error = error;
  compile.line = line;
  return compile.Message();
}

BuildResult BuildCodeFile(std::span<const uint8_t> text, const BuildOptions& options) {
  if (options.nonheader) {
    // With the limit check off the block size has no effect, but the compiler still holds the data
    // to OUTPUT_AREA_SIZE.
    CompileResult compiled = CompileCodeList(text, {.code_offset = 0, .block_size = 0, .limit_check = false});
    if (!compiled.Ok()) return Fail(compiled.error, compiled.line, std::move(compiled.warnings));
    BuildResult result;
    // The size is read before the move below, which leaves the vector's content unspecified.
    result.code_data_size = compiled.code_data.size();
    result.file = std::move(compiled.code_data);
    result.warnings = std::move(compiled.warnings);
    return result;
  }

  std::vector<uint8_t> save_data = BuildSaveHeader(options.comment, options.icon, options.readonly);
  bool autosize = options.autosize;
  uint32_t block_size = options.block_size;
  std::vector<CompileWarning> warnings;
  if (options.readonly) {
    autosize = true;
    block_size = READ_ONLY_BLOCKS;
    // The offset is 0 because the list is compiled apart from the header and packed before joining
    // it. This limit therefore covers the unpacked size, and the test after packing covers header
    // plus stream.
    CompileResult compiled =
        CompileCodeList(text, {.code_offset = 0, .block_size = block_size, .limit_check = true});
    warnings = std::move(compiled.warnings);
    if (!compiled.Ok()) return Fail(compiled.error, compiled.line, std::move(warnings));
    const std::vector<uint8_t> stream = PackCodeData(compiled.code_data);
    if (CODE_DATA_OFFSET + stream.size() > READ_ONLY_LIMIT)
      return Fail(CompileError::kBlockSize, 0, std::move(warnings));
    save_data.insert(save_data.end(), stream.begin(), stream.end());
  } else {
    // Block sizes beyond the output area (more than 128 blocks, possible only
    // when typed into the dialog) are refused like any block size overrun.
    if (static_cast<uint64_t>(block_size) * CARD_BLOCK_SIZE > OUTPUT_AREA_SIZE)
      return Fail(CompileError::kBlockSize);
    // The offset makes the save header count toward the limit: one block of 8192 bytes less 0x10C
    // leaves 7924 for code data, terminator included.
    CompileResult compiled = CompileCodeList(
        text, {.code_offset = CODE_DATA_OFFSET, .block_size = block_size, .limit_check = true});
    warnings = std::move(compiled.warnings);
    if (!compiled.Ok()) return Fail(compiled.error, compiled.line, std::move(warnings));
    save_data.insert(save_data.end(), compiled.code_data.begin(), compiled.code_data.end());
  }

  BuildResult result;
  // Taken before FinishSaveData gets the buffer, so it counts just what follows the save header:
  // the packed stream in read-only mode, otherwise the compiled code data.
  result.code_data_size = save_data.size() - CODE_DATA_OFFSET;
  if (!FinishSaveData(save_data, autosize, block_size))
    return Fail(CompileError::kBlockSize, 0, std::move(warnings));
  result.warnings = std::move(warnings);
  const auto name_header = BuildNameHeader(options.input_path);
  result.file.reserve(NAME_HEADER_SIZE + save_data.size());
  result.file.insert(result.file.end(), name_header.begin(), name_header.end());
  result.file.insert(result.file.end(), save_data.begin(), save_data.end());
  return result;
}

} // namespace cheatsmith
