// Downloads, uploads, deletion and icon export: each one link sequence;
// files on disk are replaced whole through a temporary file.

#include <vector>

#include "base/file_io.h"
#include "cardfile/card_container.h"
#include "cardfile/save_container.h"
#include "cardvault/core/card_commands.h"
#include "cardvault/core/card_session.h"
#include "cardvault/core/icon.h"
#include "common/number_text.h"

namespace cardvault {
namespace {

base::Error FileError(const std::string& path, const std::string& reason) {
  return base::Error(base::ErrorCode::Io, path + ": " + reason);
}

// Opens the temporary file beside `path` before anything is transferred,
// so that an unwritable place is known before the card is read.
base::Status OpenOutput(base::AtomicFile& file, const std::string& path) {
  if (const base::Status opened = file.Open(path); !opened)
    return FileError(path, opened.Failure().Message());
  return {};
}

base::Status CommitOutput(base::AtomicFile& file, const std::string& path, std::span<const uint8_t> bytes) {
  base::Status written = file.Write(bytes);
  if (written) written = file.Commit();
  if (!written) {
    file.Abort();
    return FileError(path, written.Failure().Message());
  }
  return {};
}

base::Status CheckSaveName(const SaveFileView& save) {
  if (save.name.size() > base::CARD_SAVE_NAME_LENGTH)
    return base::Error(base::ErrorCode::Unsupported,
                       "write file: the card holds save names of at most " +
                           std::to_string(base::CARD_SAVE_NAME_LENGTH) + " characters, " + save.name +
                           " has " + std::to_string(save.name.size()) + "; nothing was sent");
  return {};
}

} // namespace

base::Result<std::vector<uint8_t>> CardSession::ReadFileSequence(uint8_t slot, uint8_t number) {
  CardCommand read(m_link, "read file");
  if (auto s = read.Start(comms::CMD_READ_FILE, slot); !s) return s.Failure();
  if (auto s = read.Byte(number); !s) return s.Failure();
  const auto blocks = read.ReceiveByte();
  if (!blocks) return blocks.Failure();
  // A file has 1 to 15 blocks; any other count is not read into anything.
  if (*blocks == 0 || *blocks > base::CARD_DATA_BLOCKS)
    return read.LinkError("expected 1 to 15 blocks, found " + std::to_string(*blocks));
  std::vector<uint8_t> data(size_t{*blocks} * base::CARD_BLOCK_SIZE);
  if (auto s = read.ReceiveBlock(data); !s) return s.Failure();
  if (auto s = read.ReceiveStatus(); !s) return s.Failure();
  return data;
}

base::Status CardSession::DownloadFile(uint8_t slot, const ListedSave& chosen, const std::string& path) {
  base::AtomicFile file;
  if (auto s = OpenOutput(file, path); !s) return s;
  // A number from a listing names the save only while the card is as
  // listed: another program may have deleted or written saves since.
  if (auto s = StillListed(slot, chosen, "nothing was downloaded"); !s) {
    file.Abort();
    return s;
  }
  auto data = ReadFileSequence(slot, chosen.number);
  if (!data) {
    file.Abort();
    return Track(data.Failure());
  }
  // A name without a save format's extension gets the suite's own 54-byte
  // save file.
  return CommitOutput(file, path,
                      cardfile::WriteSaveFile(cardfile::SaveFormatForName(path),
                                              cardfile::SaveFile{chosen.record.Name(), std::move(*data)}));
}

base::Status CardSession::DownloadCard(uint8_t slot, const std::string& path) {
  base::AtomicFile file;
  if (auto s = OpenOutput(file, path); !s) return s;
  std::vector<uint8_t> card(base::CARD_SIZE);
  if (auto s = Track(ReadCardFrames(m_link, slot, 0, card)); !s) {
    file.Abort();
    return s;
  }
  // Any name but a container's gets the raw card image.
  cardfile::CardFile out;
  out.container = cardfile::ContainerForName(path);
  out.card = std::move(card);
  return CommitOutput(file, path, cardfile::WriteCardFile(out));
}

base::Status CardSession::DeleteSequence(uint8_t slot, uint8_t number) {
  CardCommand remove(m_link, "delete file");
  if (auto s = remove.Start(comms::CMD_DELETE_FILE, slot); !s) return s;
  if (auto s = remove.Byte(number); !s) return s;
  return remove.ReceiveStatus();
}

base::Status CardSession::DeleteFileUnchecked(uint8_t slot, uint8_t number, const std::string& name) {
  return ChangeCard(slot, "delete file", name.empty() ? std::vector<std::string>{} : std::vector{name},
                    [&] { return Track(DeleteSequence(slot, number)); });
}

base::Status CardSession::StillListed(uint8_t slot, const ListedSave& chosen, const std::string& outcome) {
  const SlotSurvey now = Survey(slot);
  if (!now.status) return now.status;
  // A card that cannot be listed now (taken out, swapped for an unformatted
  // one, a failing status) is no longer the card the save was chosen on.
  const std::optional<std::string> change =
      now.card ? ChangeOf(chosen, now.records) : std::optional<std::string>("it cannot be listed now");
  if (!change) return {};
  return base::Error(base::ErrorCode::Changed,
                     "the card changed since it was listed: " + *change + "; " + outcome);
}

base::Status CardSession::DeleteFile(uint8_t slot, const ListedSave& chosen) {
  if (auto s = StillListed(slot, chosen, "nothing was deleted"); !s) return s;
  return DeleteFileUnchecked(slot, chosen.number, chosen.record.Name());
}

base::Status CardSession::WriteFileSequence(uint8_t slot, const SaveFileView& save) {
  CardCommand write(m_link, "write file");
  if (auto s = write.Start(comms::CMD_WRITE_FILE, slot); !s) return s;
  for (char c : save.name)
    if (auto s = write.Byte(static_cast<uint8_t>(c)); !s) return s;
  if (auto s = write.Byte(0); !s) return s;
  if (auto s = write.DWord(static_cast<uint32_t>(save.data.size())); !s) return s;
  const auto blocks = write.ReceiveByte();
  if (!blocks) return blocks.Failure();
  if (*blocks == 0) {
    // The card refused the save (no room, a name taken, no card): the
    // checksum word of the empty block still goes out, and the status word
    // that follows says why.
    if (auto s = write.Word(0); !s) return s;
    const auto status = write.ReceiveWord();
    if (!status) return status.Failure();
    std::string word;
    common::FormatHex(*status, 4, word);
    const std::string_view meaning = StatusWordMeaning(*status);
    return base::Error(base::ErrorCode::Refused,
                       "write file: the card refused the save " + save.name + " (status word " + word +
                           (meaning.empty() ? "" : ": " + std::string(meaning)) + "); nothing was written");
  }
  // Exactly the file's own blocks are sent, or nothing: a cartridge that
  // asks for another count gets no data.
  if (*blocks != save.BlockCount())
    return write.LinkError("expected " + std::to_string(save.BlockCount()) + " blocks asked for, found " +
                           std::to_string(*blocks));
  if (auto s = write.CheckedBlock(save.data); !s) return s;
  return write.ReceiveStatus();
}

base::Status CardSession::UploadFile(uint8_t slot, const SaveFileView& save,
                                     std::optional<ListedSave> replaces, bool* deleted) {
  if (deleted) *deleted = false;
  if (replaces) {
    if (auto s = StillListed(slot, *replaces, "nothing was deleted or written"); !s) return s;
  }
  // A name the card cannot hold is refused before anything is recorded.
  if (auto s = CheckSaveName(save); !s) return s;
  return ChangeCard(slot, "upload file", {save.name}, [&] {
    return WriteReplacing(slot, save, replaces ? std::optional<uint8_t>(replaces->number) : std::nullopt,
                          deleted);
  });
}

base::Status CardSession::WriteReplacing(uint8_t slot, const SaveFileView& save,
                                         std::optional<uint8_t> replaces, bool* deleted) {
  if (deleted) *deleted = false;
  // A name the card cannot hold would be refused only after the save it
  // replaces is gone: it goes no further than here.
  if (auto s = CheckSaveName(save); !s) return s;
  if (replaces) {
    if (auto s = Track(DeleteSequence(slot, *replaces)); !s) return s;
    if (deleted) *deleted = true;
  }
  return Track(WriteFileSequence(slot, save));
}

base::Status CardSession::CopyFile(uint8_t from_slot, const ListedSave& source, uint8_t to_slot,
                                   std::optional<uint8_t> replaces, bool* deleted) {
  if (deleted) *deleted = false;
  if (from_slot == to_slot || from_slot > 1 || to_slot > 1)
    return base::Error(base::ErrorCode::BadValue, "copy: expected two different slots, 0 and 1");
  // The source is read by its listed number only while that number still
  // names it; then the whole save is here before the target is touched.
  if (auto s = StillListed(from_slot, source, "nothing was copied"); !s) return s;
  auto data = ReadFileSequence(from_slot, source.number);
  if (!data) return Track(data.Failure());
  // The target may have changed since it was surveyed (an emulator wrote
  // its card file): the save to replace is found again by name, so that a
  // shifted number never deletes another save, and the copy goes on only
  // as it was agreed.
  const SlotSurvey target = Survey(to_slot);
  if (!target.status) return target.status;
  const std::string name = source.record.Name();
  const std::string where = "the card in the other slot";
  auto changed = [&](const std::string& what) {
    return base::Error(base::ErrorCode::Changed,
                       where + " changed since it was listed: " + what + "; nothing was copied");
  };
  if (!target.card) return changed("it cannot be listed now");
  const std::optional<uint8_t> now = NumberOf(name, target.records);
  if (now.has_value() != replaces.has_value())
    return changed(now ? "a save named " + name + " is on it now" : "the save named " + name + " is gone");
  if (target.used_blocks + data->size() / base::CARD_BLOCK_SIZE > base::CARD_DATA_BLOCKS)
    return changed("it has no room left");
  // The target was read just now: the number found is the save's.
  return ChangeCard(to_slot, "copy to other slot", {name}, [&] {
    return WriteReplacing(to_slot, SaveFileView{name, *data}, now, deleted);
  });
}

base::Status CardSession::UploadCard(uint8_t slot, std::span<const uint8_t> image) {
  if (image.size() != base::CARD_SIZE)
    return base::Error(base::ErrorCode::BadValue, "card image: expected 131072 bytes");
  return ChangeCard(slot, "upload card", {}, [&] { return WriteCardImage(slot, image); });
}

base::Status CardSession::WriteCardImage(uint8_t slot, std::span<const uint8_t> image) {
  auto transfer = [&]() -> base::Status {
    CardCommand write(m_link, "write card memory");
    if (auto s = write.Start(comms::CMD_WRITE_CARD_MEMORY, slot); !s) return s;
    if (auto s = write.Word(0); !s) return s;
    if (auto s = write.DWord(static_cast<uint32_t>(base::CARD_SIZE)); !s) return s;
    if (auto s = write.CheckedBlock(image); !s) return s;
    if (auto s = write.ReceiveStatus(); !s) return s;
    CardCommand end(m_link, "end card write");
    if (auto s = end.Start(comms::CMD_END_CARD_WRITE, slot); !s) return s;
    end.Stores(image.size());
    return end.ReceiveStatus();
  };
  return Track(transfer());
}

base::Result<std::vector<uint8_t>> CardSession::ReadCardImage(uint8_t slot) {
  std::vector<uint8_t> card(base::CARD_SIZE);
  if (auto s = Track(ReadCardFrames(m_link, slot, 0, card)); !s) return s.Failure();
  return card;
}

base::Result<std::vector<uint8_t>> CardSession::ReadIconBmp(uint8_t slot, const ListedSave& chosen) {
  const uint32_t frames = IconFrameCount(chosen.record.IconFlag());
  const auto start = FirstFrameOf(chosen.record);
  if (!start) return Track(start.Failure()).Failure();
  // The icon is read where the listing found the save's first block: only
  // while the card still holds that save there.
  if (auto s = StillListed(slot, chosen, "no icon was written"); !s) return s.Failure();
  std::vector<uint8_t> header(HEADER_ICON_FRAMES + ICON_FRAME_SIZE * frames);
  if (auto s = Track(ReadCardFrames(m_link, slot, *start, header)); !s) return s.Failure();
  return MakeIconBmp(header, frames);
}

base::Status CardSession::ExportIcon(uint8_t slot, const ListedSave& chosen, const std::string& path) {
  if (const auto start = FirstFrameOf(chosen.record); !start) return Track(start.Failure());
  base::AtomicFile file;
  if (auto s = OpenOutput(file, path); !s) return s;
  auto bmp = ReadIconBmp(slot, chosen);
  if (!bmp) {
    file.Abort();
    return bmp.Failure();
  }
  return CommitOutput(file, path, *bmp);
}

} // namespace cardvault
