#include "cheatsmith/app/run_steps.h"

#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "base/file_io.h"
#include "base/same_file.h"
#include "cheatsmith/app/comment_text.h"
#include "cheatsmith/app/program_texts.h"
#include "cheatsmith/core/code_file_builder.h"
#include "cheatsmith/core/code_list_decompiler.h"
#include "cheatsmith/core/code_packing.h"
#include "cheatsmith/core/icon.h"
#include "cheatsmith/core/messages.h"
#include "cheatsmith/core/save_file.h"

namespace cheatsmith {
namespace {

RunResult Fail(RunError error, std::string_view message) { return {error, std::string(message), {}}; }

RunError FromCompileError(CompileError error) {
  switch (error) {
  case CompileError::kNone:
    return RunError::kNone;
  case CompileError::kSyntax:
    return RunError::kSyntax;
  case CompileError::kBlockSize:
    return RunError::kBlockSize;
  case CompileError::kTooLarge:
    return RunError::kOutOfMemory;
  }
  return RunError::kOutOfMemory;
}

class Run {
public:
  explicit Run(Settings& settings) : m_settings(settings) {}

  RunResult Go() {
    // Reading the input needs no write access: a read-only code list is
    // compiled like any other.
    base::Result<std::vector<uint8_t>> input =
        base::ReadWholeFile(m_settings.input_path, MAX_INPUT_FILE_SIZE);
    if (!input) {
      if (input.Failure().Code() == base::ErrorCode::TooLarge)
        return Fail(RunError::kInputTooLarge, INPUT_TOO_LARGE_TEXT);
      if (input.Failure().Code() == base::ErrorCode::BadFormat)
        return Fail(RunError::kInputNotFound, std::string(INPUT_NOT_READ_TEXT) + input.Failure().Message());
      return Fail(RunError::kInputNotFound, FILE_NOT_FOUND_TEXT);
    }
    if (IsDefaultSetting(m_settings.output_path)) {
      m_settings.output_path = DefaultOutputPath(m_settings.input_path, m_settings.discompile);
    }
    // A device, pipe, socket or folder under the output's name is left
    // alone, and the message says what it is; otherwise the name says it.
    if (base::Status opened = m_output.Open(m_settings.output_path); !opened) {
      const bool special = opened.Failure().Code() == base::ErrorCode::BadFormat;
      return Fail(RunError::kOutputNotCreated, special ? opened.Failure().Message() : m_settings.output_path);
    }

    RunResult result = m_settings.discompile ? Decompile(*input) : Compile(*input);
    if (!result.Ok()) return result;
    // Same device and inode: links and other spellings of the input's name
    // are caught too. Checked last, when a write would follow; the output
    // is then abandoned and nothing is written.
    if (base::IsSameFile(m_settings.input_path, m_settings.output_path))
      return Fail(RunError::kOutputIsInput, OUTPUT_IS_INPUT_TEXT);
    base::Status written = m_output.Write(m_bytes);
    if (written) written = m_output.Commit();
    if (!written)
      return Fail(RunError::kWriteFailed, std::string(WRITE_FAILED_TEXT) + written.Failure().Message());
    return {};
  }

  // The compile's warnings, as texts; also after a failure or an exception.
  std::vector<std::string> TakeWarnings() { return std::move(m_warnings); }

private:
  RunResult Decompile(std::span<const uint8_t> input) {
    DecompileResult text = DecompileDataFile(input);
    if (!text.Ok()) return Fail(RunError::kNotDataFile, NOT_DATA_FILE_TEXT);
    if (text.text.size() > OUTPUT_AREA_SIZE) return Fail(RunError::kTextTooLarge, TEXT_TOO_LARGE_TEXT);
    m_bytes = std::move(text.text);
    return {};
  }

  RunResult Compile(std::span<const uint8_t> input) {
    // Bare code data has no header to carry the read-only byte, and bare
    // packed data could not be told from code data when read back.
    if (m_settings.readonly && m_settings.nonheader) {
      return Fail(RunError::kReadonlyNonheader, READONLY_NONHEADER_TEXT);
    }
    BuildOptions options;
    std::vector<uint8_t> comment;
    if (!m_settings.nonheader) {
      if (!IsDefaultSetting(m_settings.icon_path)) {
        auto file = base::ReadWholeFile(m_settings.icon_path, MAX_ICON_FILE_SIZE);
        std::optional<Icon> icon = file ? LoadIcon(*file) : std::nullopt;
        if (!icon) return Fail(RunError::kBadIcon, BAD_BMP_TEXT);
        options.icon = *icon;
      }
      if (!IsDefaultSetting(m_settings.comment)) {
        auto converted = CommentToShiftJis(m_settings.comment);
        if (!converted) return Fail(RunError::kCommentNotShiftJis, COMMENT_NOT_SHIFT_JIS_TEXT);
        comment = std::move(*converted);
      }
    }
    if (m_settings.readonly) {
      m_settings.autosize = true;
      m_settings.block_size = READ_ONLY_BLOCKS;
    }
    options.input_path = m_settings.input_path;
    options.comment = comment;
    options.block_size = m_settings.block_size;
    options.nonheader = m_settings.nonheader;
    options.readonly = m_settings.readonly;
    options.autosize = m_settings.autosize;
    BuildResult built = BuildCodeFile(input, options);
    for (const CompileWarning& warning : built.warnings) m_warnings.push_back(warning.Message());
    if (!built.Ok()) return Fail(FromCompileError(built.error), built.Message());
    m_bytes = std::move(built.file);
    return {};
  }

  Settings& m_settings;
  base::AtomicFile m_output; // removed unless committed
  std::vector<uint8_t> m_bytes;
  std::vector<std::string> m_warnings;
};

} // namespace

std::string DefaultOutputPath(std::string_view input_path, bool discompile) {
  const size_t separator = input_path.rfind('/');
  const size_t name_start = separator == std::string_view::npos ? 0 : separator + 1;
  const size_t dot = input_path.find('.', name_start);
  std::string path(input_path.substr(0, dot));
  path += discompile ? ".txt" : ".mxd";
  return path;
}

RunResult RunSteps(Settings& settings) {
  Run run(settings);
  RunResult result;
  try {
    result = run.Go();
  } catch (const std::bad_alloc&) {
    result = Fail(RunError::kOutOfMemory, OUT_OF_MEMORY_TEXT);
  }
  result.warnings = run.TakeWarnings();
  return result;
}

} // namespace cheatsmith
