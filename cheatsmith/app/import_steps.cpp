/*
 * Turns cheat databases into one code list on disk, and searches a folder for databases that match
 * a text. ImportDatabases reads the sources into memory, converts them together, picks the target
 * path, compares it with the sources and only then writes. The dialog's entry may call it a second
 * time with another target. The command's entry parses the option words first and, with
 * run_at_once, passes the written list on to RunFrontEnd as the input.
 */
#include "cheatsmith/app/import_steps.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/file_io.h"
#include "cheatsmith/app/run_steps.h"
#include "cheatsmith/core/cheat_import.h"
#include "cheatsmith/core/cheat_text.h"
#include "platform/shift_jis.h"

namespace cheatsmith {
namespace {

namespace fs = std::filesystem;

// Notes listed under the summary; the rest are counted.
constexpr size_t MAX_NOTES_SHOWN = 40;
// --find reads this much of each file.
constexpr size_t FIND_HEAD_BYTES = 4096;

std::string Encode(std::string_view utf8, bool* lossless) {
  return platform::Utf8ToShiftJisString(utf8, lossless);
}

// Only the last extension is replaced: "games/a.b.cht" gives "games/a.b.txt".
std::string BesideSource(const std::string& source) {
  const fs::path path(source);
  return (path.parent_path() / path.stem()).string() + ".txt";
}

// Leaves write_failed false, which tells ImportForDialog that another folder would not help.
ImportOutcome Failed(std::string message) { return {false, std::move(message), {}}; }

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stream);
}

} // namespace

// `sources` must hold at least one path when `list_path` is empty, because the default name comes
// from the first one. One unreadable source fails the whole import before anything is written.
ImportOutcome ImportDatabases(const std::vector<std::string>& sources, const std::string& list_path,
                              const ImportOptions& options) {
  std::vector<DatabaseFile> files;
  for (const std::string& source : sources) {
    base::Result<std::vector<uint8_t>> bytes = base::ReadWholeFile(source, MAX_INPUT_FILE_SIZE);
    if (!bytes) return Failed(source + ": " + bytes.Failure().Message());
    files.push_back({source, std::move(*bytes)});
  }
  base::Result<ImportedList> list = ImportCodeList(files, options, Encode);
  if (!list) return Failed(list.Failure().Message());
  ImportOutcome outcome;
  outcome.list_path = list_path.empty() ? BesideSource(sources.front()) : list_path;
  for (const std::string& source : sources) {
    std::error_code error;
    // This compares the files themselves, so another spelling of a source's path or a link to it
    // is caught too. A target that does not exist yet makes the call return false, and the import
    // goes on.
    if (fs::equivalent(source, outcome.list_path, error))
      return Failed(outcome.list_path + ": the code list would replace a database it is made from");
  }
  base::AtomicFile file;
  base::Status written = file.Open(outcome.list_path);
  // Each step runs only if the one before it succeeded, so `written` keeps the first failure for
  // the message.
  if (written) written = file.Write({reinterpret_cast<const uint8_t*>(list->text.data()), list->text.size()});
  if (written) written = file.Commit();
  if (!written) {
    outcome.message = outcome.list_path + ": " + written.Failure().Message();
    outcome.write_failed = true;
    return outcome;
  }
  outcome.ok = true;
  outcome.message = ImportSummary(list->result, MAX_NOTES_SHOWN);
  return outcome;
}

ImportOutcome ImportForDialog(const std::string& source) {
  const ImportOutcome beside = ImportDatabases({source}, {}, {});
  // A failure before writing (no database, nothing converted) stays; only
  // a folder that cannot be written sends the list to the temporary one.
  if (beside.ok || !beside.write_failed) return beside;
  // Only the folder changes: "/cd/game.cht" becomes "game.txt" in the temporary folder.
  const std::string temporary =
      (fs::temp_directory_path() / fs::path(BesideSource(source)).filename()).string();
  return ImportDatabases({source}, temporary, {});
}

bool ReadImportOptions(const std::vector<std::string>& words, ImportOptions& options, std::string& bad) {
  for (const std::string& word : words) {
    // Splitting at the last '=' lets a cheat's name hold one itself: "A=B=3" gives the name "A=B"
    // and the number 3.
    const size_t equals = word.rfind('=');
    const std::optional<uint32_t> number = ReadOptionNumber(
        equals == std::string::npos ? std::string_view(word) : std::string_view(word).substr(equals + 1));
    if (!number) {
      bad = word;
      return false;
    }
    if (equals == std::string::npos) {
      // A later plain number replaces an earlier one, while named numbers add up in the order
      // given.
      options.number = number;
    } else {
      options.named_numbers.emplace_back(word.substr(0, equals), *number);
    }
  }
  return true;
}

std::vector<std::string> FindGames(const std::string& folder, const std::string& text) {
  std::vector<fs::path> paths;
  std::error_code error;
  // Subfolders are not entered. A folder that cannot be opened gives no entries, so the result is
  // empty rather than an error.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) paths.push_back(it->path());
  }
  std::ranges::sort(paths);
  std::vector<std::string> found;
  std::vector<uint8_t> head(FIND_HEAD_BYTES);
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // The buffer is reused, so only the bytes just read may be looked at: after a 300-byte file
    // the rest still holds an earlier file's data. A file that did not open counts as 0 bytes.
    const auto read = static_cast<size_t>(in.gcount());
    const DatabaseHeader header = ReadDatabaseHeader(std::span(head).first(read), path.string());
    if (header.format == DatabaseFormat::kUnknown || !MatchesSearch(header, path.string(), text)) continue;
    std::string line = path.filename().string() + ": " + header.title;
    if (!header.serial.empty()) line += " [" + header.serial + "]";
    found.push_back(std::move(line));
  }
  return found;
}

int RunImportCommand(Settings& settings, FrontEndHost& host, std::FILE* out, std::FILE* err) {
  if (settings.find) {
    std::error_code error;
    // The size is tested first, so front() is not reached when --find came without --import.
    if (settings.import_paths.size() != 1 || !fs::is_directory(settings.import_paths.front(), error)) {
      Print(err, "cheatsmith: --find searches one folder: --import FOLDER --find TEXT");
      return EXIT_RUN_FAILED;
    }
    const std::vector<std::string> found = FindGames(settings.import_paths.front(), settings.find_text);
    for (const std::string& line : found) Print(out, line);
    // The count goes to `err`, which leaves `out` with nothing but game lines for a script to
    // read.
    Print(err, std::to_string(found.size()) + (found.size() == 1 ? " game matches" : " games match"));
    return found.empty() ? EXIT_RUN_FAILED : 0;
  }
  ImportOptions options;
  std::string bad;
  if (!ReadImportOptions(settings.import_options, options, bad)) {
    Print(err, "cheatsmith: --option takes NUMBER or NAME=NUMBER, not \"" + bad + "\"");
    return EXIT_RUN_FAILED;
  }
  const ImportOutcome outcome = ImportDatabases(settings.import_paths, settings.import_list_path, options);
  if (!outcome.ok) {
    Print(err, "cheatsmith: " + outcome.message);
    return EXIT_RUN_FAILED;
  }
  Print(err, outcome.message);
  Print(err, "code list written to " + outcome.list_path);
  if (!settings.run_at_once) return 0;
  // ReadCommandLine left this path empty because an import was given; it has to be set before
  // RunFrontEnd compiles from it.
  settings.input_path = outcome.list_path;
  return RunFrontEnd(settings, host);
}

} // namespace cheatsmith
