/*
 * Finds saves in a directory listing and tells in words whether one chosen earlier is still in
 * place. ChangeOf looks at the same number first and searches by name with NumberOf only when that
 * fails.
 */
#include "cardvault/core/listed_save.h"

#include "base/card_geometry.h"

namespace cardvault {
namespace {

std::string Blocks(uint32_t count) { return std::to_string(count) + (count == 1 ? " block" : " blocks"); }

// Where a save lies, as a record tells it.
std::string Place(const DirectoryRecord& record) {
  return Blocks(record.BlockCount()) + " from block " + std::to_string(record.FirstBlock());
}

} // namespace

std::optional<ListedSave> ListedAt(const std::vector<DirectoryRecord>& records,
                                   std::optional<uint8_t> number) {
  if (!number || *number >= records.size()) return std::nullopt;
  return ListedSave{*number, records[*number]};
}

std::optional<uint8_t> NumberOf(const std::string& name, const std::vector<DirectoryRecord>& records) {
  // Stopping at 15 records also keeps the index within the uint8_t returned.
  for (size_t j = 0; j < records.size() && j < base::CARD_DATA_BLOCKS; ++j)
    if (records[j].Name() == name) return static_cast<uint8_t>(j);
  return std::nullopt;
}

std::optional<std::string> ChangeOf(const ListedSave& chosen, const std::vector<DirectoryRecord>& records) {
  const std::string name = chosen.record.Name();
  // False when the list is now too short to have that number; it guards the indexing of `records`
  // below.
  const bool taken = chosen.number < records.size();
  if (taken) {
    const DirectoryRecord& now = records[chosen.number];
    if (now.Name() == name) {
      // The same name with another first block or size counts as a different save, and no search
      // for a moved one follows.
      if (now.FirstBlock() == chosen.record.FirstBlock() && now.Size() == chosen.record.Size())
        return std::nullopt;
      return "the save named " + name + " is another one now (" + Place(now) + ", listed with " +
             Place(chosen.record) + ")";
    }
  }
  // Reached when the number is past the end or holds another name. If X was number 2 and the list
  // is now X, Y, Z, the text says X is number 0 now, and number 2 is Z now.
  const std::optional<uint8_t> moved = NumberOf(name, records);
  std::string what = moved ? "the save named " + name + " is number " + std::to_string(*moved) + " now"
                           : "the save named " + name + " is gone";
  if (taken)
    what += ", and number " + std::to_string(chosen.number) + " is " + records[chosen.number].Name() + " now";
  return what;
}

} // namespace cardvault
