#include "cheatsmith/core/code_list_decompiler.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/byte_io.h"
#include "cheatsmith/core/code_list_compiler.h"
#include "cheatsmith/core/code_packing.h"
#include "cheatsmith/core/save_file.h"
#include "cheatsmith/core/value_width.h"

namespace cheatsmith {
namespace {

constexpr size_t MAX_FIRST_TITLE = 256;

// Collects bytes instead of characters, because titles and names are copied without any
// conversion. Take moves the buffer out, so it comes last.
class TextWriter {
public:
  void Bytes(std::span<const uint8_t> bytes) { m_text.insert(m_text.end(), bytes.begin(), bytes.end()); }
  void Text(std::string_view text) { m_text.insert(m_text.end(), text.begin(), text.end()); }
  void Quoted(std::span<const uint8_t> bytes) {
    Text("\"");
    Bytes(bytes);
    Text("\"");
  }
  void EndLine() { Text("\r\n"); }
  // Writes the highest digit first and drops whatever lies above `digits`: 0x12345 with 4 digits
  // gives "2345".
  void Hex(uint32_t value, int digits) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (int k = digits - 1; k >= 0; --k)
      m_text.push_back(static_cast<uint8_t>(HEX[(value >> (4 * k)) & 15]));
  }
  void CodeLine(uint32_t address, uint32_t value, int digits) {
    Hex(address, 8);
    Text("-");
    Hex(value, digits);
    EndLine();
  }
  std::vector<uint8_t> Take() { return std::move(m_text); }

private:
  std::vector<uint8_t> m_text;
};

// The reader holds the position, while m_data covers the same bytes for peeking and for cutting
// out strings. Neither owns them, so the data must outlive the run.
class Decompiler {
public:
  explicit Decompiler(std::span<const uint8_t> data) : m_reader(data), m_data(data) {}

  DecompileResult Run() {
    // The first title must end within 256 bytes; the end of the data counts
    // as a NUL (the data is read into a zero-filled area), so shorter data
    // always passes this check.
    if (m_data.size() >= MAX_FIRST_TITLE && std::find(m_data.begin(), m_data.begin() + MAX_FIRST_TITLE,
                                                      uint8_t{0}) == m_data.begin() + MAX_FIRST_TITLE) {
      return Fail(DecompileError::kNoTitle);
    }
    for (;;) {
      if (m_reader.Remaining() == 0) return Fail(DecompileError::kTruncated);
      // The byte is only peeked at, since otherwise it is the first byte of the next title. The
      // test for remaining data must come first to keep the index in range. A terminator right at
      // the start succeeds with empty text.
      if (m_data[m_reader.Position()] == CODE_TERMINATOR) break;
      if (auto error = Game()) return Fail(*error);
    }
    DecompileResult result;
    result.text = m_out.Take();
    return result;
  }

private:
  DecompileResult Fail(DecompileError error) {
    DecompileResult result;
    result.error = error;
    return result;
  }

  // Returns a view without the NUL and moves the reader past it. An empty string is a valid
  // result; nothing means that no NUL follows.
  std::optional<std::span<const uint8_t>> String() {
    const auto rest = m_data.subspan(m_reader.Position());
    auto nul = std::find(rest.begin(), rest.end(), uint8_t{0});
    if (nul == rest.end()) return std::nullopt;
    const size_t length = static_cast<size_t>(nul - rest.begin());
    m_reader.Skip(length + 1);
    return rest.first(length);
  }

  std::optional<uint8_t> Count() {
    auto byte = m_reader.ReadU8();
    if (!byte) return std::nullopt;
    // The cast wraps just as the compiler's count byte does: 255 items are stored as 0x2F, and
    // 0x2F less 0x30 gives 255 again.
    return static_cast<uint8_t>(*byte - CODE_COUNT_BASE);
  }

  // A code line starts at the next multiple of 4 from the start of the data.
  bool Line(uint32_t& address, uint32_t& value) {
    // Mirrors the compiler's alignment: position 13 moves to 16, and 16 stays. The padding bytes
    // are skipped without a look at their values.
    const size_t aligned = (m_reader.Position() + 3) & ~size_t{3};
    if (!m_reader.Seek(aligned)) return false;
    auto a = m_reader.ReadU32LE();
    auto v = m_reader.ReadU32LE();
    if (!a || !v) return false;
    address = *a;
    value = *v;
    return true;
  }

  std::optional<DecompileError> Game() {
    auto title = String();
    if (!title) return DecompileError::kTruncated;
    m_out.Quoted(*title);
    m_out.EndLine();
    auto groups = Count();
    auto master_lines = Count();
    if (!groups || !master_lines) return DecompileError::kTruncated;

    if (*master_lines != 0) {
      m_out.Text("\"master code\"");
      m_out.EndLine();
      for (unsigned k = 0; k < *master_lines; ++k) {
        uint32_t address, value;
        if (!Line(address, value)) return DecompileError::kTruncated;
        // Master code values are cut to their low 16 bits and always shown with four digits,
        // unlike the group lines below.
        m_out.CodeLine(address, value & 0xFFFF, 4);
      }
    }

    for (unsigned g = 0; g < *groups; ++g) {
      auto name = String();
      if (!name) return DecompileError::kTruncated;
      m_out.Quoted(*name);
      // The name's line stays open here because ".off" belongs on it, and the flag that decides
      // this is stored after the line count.
      auto lines = Count();
      auto flag = m_reader.ReadU8();
      if (!lines || !flag) return DecompileError::kTruncated;
      if (*flag == CODE_FLAG_OFF) {
        m_out.Text(" .off");
      } else if (*flag != CODE_FLAG_ON) {
        return DecompileError::kBadFlag;
      }
      m_out.EndLine();
      // A new object for each group, given the lines in stored order, so no width state passes
      // from one group to the next.
      ValueWidths widths;
      for (unsigned k = 0; k < *lines; ++k) {
        uint32_t address, value;
        if (!Line(address, value)) return DecompileError::kTruncated;
        const int digits = widths.Next(address, value);
        // The upper half of the value is written only when the chosen width is eight digits.
        m_out.CodeLine(address, digits == 8 ? value : (value & 0xFFFF), digits);
      }
    }

    m_out.Text(".end");
    m_out.EndLine();
    m_out.EndLine();
    return std::nullopt;
  }

  base::ByteReader m_reader;
  std::span<const uint8_t> m_data;
  TextWriter m_out;
};

} // namespace

DecompileResult DecompileCodeData(std::span<const uint8_t> code_data) { return Decompiler(code_data).Run(); }

DecompileResult DecompileDataFile(std::span<const uint8_t> file) {
  auto code = FindCodeData(file);
  if (!code.packed) return DecompileCodeData(code.data);
  auto unpacked = UnpackCodeData(code.data, WORK_AREA_SIZE);
  if (!unpacked.Ok()) {
    DecompileResult result;
    result.error = DecompileError::kBadPacking;
    return result;
  }
  return DecompileCodeData(unpacked.data);
}

} // namespace cheatsmith
