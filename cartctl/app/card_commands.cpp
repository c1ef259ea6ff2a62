// card list | get | put | rm | dump | restore | icon | copy | undelete | rename
// | format | history | undo | redo, on CardSession, which records every change
// in the card's history.
// Files are written in the format their name asks for and read by content.

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/file_io.h"
#include "cardvault/core/card_session.h"
#include "cardvault/core/icon.h"
#include "cardvault/core/messages.h"
#include "cartctl/app/commands.h"
#include "cartctl/app/progress.h"
#include "cartctl/core/icon_picture.h"
#include "cartctl/core/listings.h"
#include "cartctl/core/rect_text.h"
#include "cartctl/core/terminal_text.h"
#include "framegrab/core/png_file.h"

namespace cartctl {
namespace {

using cardvault::CardSession;
using cardvault::Listing;

// Carries out the card commands: RunCard picks the branch by command name, and most branches start
// from the listing ListCard reads, so an operand like 3 is matched against the card as it stands
// in this run. Checks that can refuse a command come before the call that changes the card, and
// failures travel back as a Status for the frame to report. Run attaches a history to the session
// around RunCard, while card history takes its own path and only reads the log. Replacing commands
// share SayDeleted, which adds to the error when the old save is already gone.
base::Error Refused(const std::string& message) { return base::Error(base::ErrorCode::Refused, message); }

// Every card command starts with a listing: it opens the card service,
// tells an empty slot apart, and names the saves.
base::Result<Listing> ListCard(CardSession& session, uint8_t slot) {
  // The false leaves the icons out; no command that starts here needs them from the listing.
  Listing listing = session.List(slot, false);
  // The order of the three tests matters: a failed exchange is reported as itself, then an empty
  // slot, then a card that is there but gave no listing. NoCard and CardListed take no slot and
  // answer for the List call just made, so no other call may come between.
  if (!listing.status) return listing.status.Failure();
  if (session.NoCard())
    return Refused("slot " + std::to_string(slot) + ": " + std::string(cardvault::messages::NO_CARD));
  if (!session.CardListed())
    return Refused("slot " + std::to_string(slot) +
                   ": the card cannot be listed (not formatted, or a failing status)");
  return listing;
}

// Reads a local input file for put and restore, with the caller's size limit. A failure is given
// the Io code whatever code the reader used, and keeps its message.
base::Result<std::vector<uint8_t>> ReadLocal(const std::string& path, size_t limit) {
  auto bytes = base::ReadWholeFile(path, limit);
  if (!bytes) return base::Error(base::ErrorCode::Io, bytes.Failure().Message());
  return std::move(*bytes);
}

// The record of save `number` in the listing.
base::Result<cardvault::DirectoryRecord> RecordOf(const Listing& listing, const std::string& text,
                                                  uint8_t slot) {
  // Numbers count from 0, so with 5 saves listed 0 to 4 are accepted and 5 is refused as BadValue.
  // Callers parse the same text again and dereference the result without a test, which holds only
  // because this call succeeded first.
  const auto number = ParseFileNumber(text);
  if (!number) return number.Failure();
  if (*number >= listing.records.size())
    return base::Error(base::ErrorCode::BadValue, "N: no save " + std::to_string(*number) +
                                                      " on the card in slot " + std::to_string(slot) +
                                                      " (it holds " + std::to_string(listing.records.size()) +
                                                      ")");
  return listing.records[*number];
}

// A note for a failed write after the save it replaces was deleted.
base::Status SayDeleted(base::Status status, bool deleted, const std::string& name,
                        const std::string& where) {
  // Success passes through, and so does a failure that came before the deletion, since the old
  // save is then not reported as lost. Otherwise the error keeps its code and only the message
  // grows, with `where` telling the user where a good copy remains.
  if (status || !deleted) return status;
  return base::Error(status.Failure().Code(), status.Failure().Message() + "; the save " + name +
                                                  " it was to replace is already deleted from the card (" +
                                                  where + ")");
}

// card icon N FILE: a PNG file when FILE ends in .png (through frame grab's
// writer), else the icon BMP as the card manager saves it.
base::Status ExportIcon(CardSession& session, uint8_t slot, const cardvault::ListedSave& chosen,
                        const std::string& path) {
  // The session writes the BMP itself. For PNG the same icon is read as BMP bytes, turned into a
  // picture and written here, so a failed read or conversion returns before the output file is
  // touched.
  if (!framegrab::HasPngExtension(path)) return session.ExportIcon(slot, chosen, path);
  auto bmp = session.ReadIconBmp(slot, chosen);
  if (!bmp) return bmp.Failure();
  auto picture = IconPicture(*bmp);
  if (!picture) return picture.Failure();
  return framegrab::WritePngFile(path, *picture);
}

// The deleted saves as `card list --deleted` shows them.
std::vector<DeletedEntry> DeletedEntries(const cardvault::DeletedListing& listing) {
  // `saves` and `headers` run in parallel: headers[i] belongs to saves[i]. The order is kept, so
  // an entry's position is the number DeletedOf later looks up.
  std::vector<DeletedEntry> entries;
  for (size_t i = 0; i < listing.saves.size(); ++i) {
    const cardvault::DeletedSave& save = listing.saves[i];
    const auto& header = listing.headers[i];
    const auto title = std::span(header).subspan(cardvault::HEADER_TITLE, cardvault::HEADER_TITLE_SIZE);
    DeletedEntry entry;
    entry.name = save.name;
    // The title ends at its first zero byte; a title that fills the whole field has none, and find
    // then returns the end, so the full field is taken.
    entry.title.assign(title.begin(), std::find(title.begin(), title.end(), uint8_t{0}));
    entry.blocks = save.BlockCount();
    entry.icon_frames = cardvault::IconFrameCount(header[cardvault::HEADER_ICON_FLAG]);
    entry.obstacle = cardvault::ObstacleText(save);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// "dN" (or N) of `card list --deleted`: the deleted save it numbers now.
base::Result<cardvault::DeletedSave> DeletedOf(const cardvault::DeletedListing& listing, std::string text,
                                               uint8_t slot) {
  // The prefix is optional: d2 and 2 both give saves[2]. With 3 deleted saves, d3 is refused
  // because the valid numbers are 0 to 2.
  if (!text.empty() && (text[0] == 'd' || text[0] == 'D')) text.erase(0, 1);
  const auto number = ParseFileNumber(text);
  if (!number) return base::Error(base::ErrorCode::BadValue, "dN: expected a deleted save's number as `card list --deleted` prints it (d0 to d14)");
  if (*number >= listing.saves.size())
    return base::Error(base::ErrorCode::BadValue, "dN: no deleted save d" + std::to_string(*number) +
                                                      " on the card in slot " + std::to_string(slot) +
                                                      " (it holds " + std::to_string(listing.saves.size()) + ")");
  return listing.saves[*number];
}

// card copy N [--overwrite]: save N of --slot onto the card in the other slot.
base::Status Copy(Context& context, CardSession& session, const Listing& listing) {
  const Invocation& inv = context.invocation;
  const uint8_t from = inv.slot;
  // There are two slots, so the target is the other one: 1 - 0 = 1 and 1 - 1 = 0.
  const auto to = static_cast<uint8_t>(1 - from);
  auto record = RecordOf(listing, inv.operands[0], from);
  if (!record) return record.Failure();
  // The listing passed in covers only the source slot, so the target is surveyed here before the
  // plan can tell about room and a save of the same name.
  const cardvault::SlotSurvey target = session.Survey(to);
  if (!target.status) return target.status;
  const cardvault::CopyPlan plan = cardvault::PlanCopy(*record, target);
  // All refusals come before CopyFile, so a refused copy changes neither card.
  if (plan.verdict == cardvault::CopyVerdict::NoCard)
    return Refused("slot " + std::to_string(to) + ": no card that can be listed to copy to");
  if (plan.verdict == cardvault::CopyVerdict::NotEnoughSpace)
    return Refused("slot " + std::to_string(to) + ": " + std::string(cardvault::messages::NOT_ENOUGH_SPACE));
  if (plan.replaces && !inv.Has("--overwrite"))
    return Refused("a save named " + record->Name() + " is already on the card in slot " +
                   std::to_string(to) + " (number " + std::to_string(*plan.replaces) +
                   "); --overwrite replaces it");
  ProgressBar bar(context.link, "copy");
  bar.Start();
  // CopyFile sets this once the replaced save is deleted; it stays false when nothing was replaced
  // or the failure came earlier.
  bool deleted = false;
  const cardvault::ListedSave source{static_cast<uint8_t>(*ParseFileNumber(inv.operands[0])), *record};
  const base::Status copied = session.CopyFile(from, source, to, plan.replaces, &deleted);
  bar.Stop();
  return SayDeleted(copied, deleted, record->Name(),
                    "slot " + std::to_string(from) + " still holds the one copied");
}

// card format --yes: any card in the slot, listable or not.
base::Status Format(CardSession& session, bool confirmed, uint8_t slot) {
  // Tested before the card is read, so a format without --yes never reaches the slot.
  if (!confirmed)
    return Refused("card format: every save on the card in slot " + std::to_string(slot) +
                   " would be lost; --yes formats it");
  // List is called directly rather than through ListCard, which would refuse an unlistable card.
  // Only a failed exchange or an empty slot stops the format.
  const Listing listing = session.List(slot, false);
  if (!listing.status) return listing.status.Failure();
  if (session.NoCard())
    return Refused("slot " + std::to_string(slot) + ": " + std::string(cardvault::messages::NO_CARD));
  return session.FormatCard(slot);
}

// Problems go to stderr, so the history text or JSON on stdout stays whole for a program that
// reads it.
void SayProblems(const cardvault::HistoryLog& log) {
  for (const std::string& problem : log.problems) std::fprintf(stderr, "cartctl: %s\n", problem.c_str());
}

// card history [--json]: needs no link, only the port settings that name the card.
base::Status History(Context& context) {
  // The session is never asked to list a card here; it serves to find the log for the slot. The
  // history must be attached before LoadHistory.
  cardvault::CardSession session(context.link);
  cardvault::CardHistory history;
  session.KeepHistory(&history);
  auto log = session.LoadHistory(context.invocation.slot);
  if (!log) return log.Failure();
  SayProblems(*log);
  const std::string text = context.invocation.Has("--json") ? CardHistoryJson(*log, context.invocation.slot)
                                                            : CardHistoryText(*log);
  std::fputs(text.c_str(), stdout);
  return {};
}

// card undo | redo [--force]: the card need not list (the change undone may
// have written what is no card), but it must be there.
base::Status UndoRedo(Context& context, CardSession& session) {
  const Invocation& inv = context.invocation;
  const uint8_t slot = inv.slot;
  // RunCard sends only the two names here, so anything but undo is taken as redo.
  const bool undo = std::string(inv.command->name) == "card undo";
  const Listing listing = session.List(slot, false);
  if (!listing.status) return listing.status.Failure();
  if (session.NoCard())
    return Refused("slot " + std::to_string(slot) + ": " + std::string(cardvault::messages::NO_CARD));
  // Loaded before the change is made, because the message at the end needs the position as it was
  // beforehand.
  auto log = session.LoadHistory(slot);
  if (!log) return log.Failure();
  SayProblems(*log);
  ProgressBar bar(context.link, undo ? "undo" : "redo");
  bar.Start();
  const bool force = inv.Has("--force");
  const base::Status status = undo ? session.Undo(slot, force) : session.Redo(slot, force);
  bar.Stop();
  // Two failures become refusals: Changed, with a hint at --force, and NotFound. Other codes are
  // passed on unchanged so that link and file errors keep their own meaning.
  if (!status) {
    const base::Error& error = status.Failure();
    if (error.Code() == base::ErrorCode::Changed)
      return Refused(error.Message() + " (--force writes over it)");
    if (error.Code() == base::ErrorCode::NotFound) return Refused(error.Message());
    return status;
  }
  // Positions count applied changes and entries are indexed from 0. At position 3, undo names
  // change 3, entries[2], and redo names change 4, entries[3].
  const size_t number = undo ? log->position : log->position + 1;
  const cardvault::HistoryEntry& entry = log->entries[number - 1];
  std::string saves;
  // The first name is led by " of " and later ones by a comma: saves A and B give " of A, B", and
  // a change without saves adds nothing.
  for (const std::string& save : entry.saves) saves += (saves.empty() ? " of " : ", ") + save;
  std::printf("%s change %zu: %s%s\n", undo ? "undid" : "redid", number, entry.operation.c_str(),
              ShowControlBytes(saves).c_str());
  return {};
}

// Branches by command name. Undo, redo and format must be handled before ListCard, which turns
// away cards they accept.
base::Status RunCard(Context& context, CardSession& session) {
  const Invocation& inv = context.invocation;
  const std::string name = inv.command->name;
  const uint8_t slot = inv.slot;
  if (name == "card undo" || name == "card redo") return UndoRedo(context, session);
  // A card that cannot be listed (not formatted) is what a format is for.
  if (name == "card format") return Format(session, inv.Has("--yes"), slot);
  auto listing = ListCard(session, slot);
  if (!listing) return listing.Failure();

  if (name == "card list") {
    // Stays empty without --deleted, and the printers get it either way.
    std::vector<DeletedEntry> deleted;
    if (inv.Has("--deleted")) {
      auto found = session.ListDeleted(slot);
      if (!found) return found.Failure();
      deleted = DeletedEntries(*found);
    }
    const std::string text = inv.Has("--json")
                                 ? CardListJson(listing->records, listing->used_blocks, slot, deleted)
                                 : CardListText(listing->records, listing->used_blocks, deleted);
    std::fputs(text.c_str(), stdout);
    return {};
  }
  if (name == "card undelete") {
    auto found = session.ListDeleted(slot);
    if (!found) return found.Failure();
    auto chosen = DeletedOf(*found, inv.operands[0], slot);
    if (!chosen) return chosen.Failure();
    // Checked before RestoreSave so that the user is told what stands in the way, in the same
    // words the deleted listing uses.
    if (!chosen->Restorable())
      return Refused(ShowControlBytes(chosen->name) + " cannot be restored: " + cardvault::ObstacleText(*chosen));
    return session.RestoreSave(slot, *chosen);
  }
  if (name == "card rename") {
    auto record = RecordOf(*listing, inv.operands[0], slot);
    if (!record) return record.Failure();
    const cardvault::ListedSave chosen{static_cast<uint8_t>(*ParseFileNumber(inv.operands[0])), *record};
    return session.RenameSave(slot, chosen, inv.operands[1]);
  }

  if (name == "card get" || name == "card icon") {
    auto record = RecordOf(*listing, inv.operands[0], slot);
    if (!record) return record.Failure();
    const cardvault::ListedSave chosen{static_cast<uint8_t>(*ParseFileNumber(inv.operands[0])), *record};
    if (name == "card icon") return ExportIcon(session, slot, chosen, inv.operands[1]);
    ProgressBar bar(context.link, "download");
    bar.Start();
    return session.DownloadFile(slot, chosen, inv.operands[1]);
  }
  if (name == "card rm") {
    auto record = RecordOf(*listing, inv.operands[0], slot);
    if (!record) return record.Failure();
    // Both the number and the name from this listing go along with the deletion.
    return session.DeleteFileUnchecked(slot, *ParseFileNumber(inv.operands[0]), record->Name());
  }
  if (name == "card dump") {
    ProgressBar bar(context.link, "card dump");
    bar.Start();
    return session.DownloadCard(slot, inv.operands[0]);
  }
  if (name == "card restore") {
    // The file is read and recognised as a card image before UploadCard is called, so a missing or
    // unusable file leaves the card as it was.
    auto file = ReadLocal(inv.operands[0], cardvault::MAX_CARD_CONTAINER_SIZE);
    if (!file) return file.Failure();
    auto card = cardvault::CardOfFile(*file, inv.operands[0]);
    if (!card) return base::Error(base::ErrorCode::BadFormat, card.Failure().Message()).In(inv.operands[0]);
    ProgressBar bar(context.link, "card restore");
    bar.Start();
    return session.UploadCard(slot, *card);
  }
  // The last name tested: whatever is left falls through to card put, so a new command needs its
  // branch above this line.
  if (name == "card copy") return Copy(context, session, *listing);
  // card put
  auto file = ReadLocal(inv.operands[0], cardvault::MAX_SAVE_CONTAINER_SIZE);
  if (!file) return file.Failure();
  // Planned against the listing just read: the file's content decides whether it is a save, and
  // the records and used blocks decide room and replacement.
  const cardvault::UploadPlan plan =
      cardvault::PlanUpload(*file, listing->records, listing->used_blocks, inv.operands[0]);
  if (plan.verdict == cardvault::UploadVerdict::NotMcData)
    return base::Error(base::ErrorCode::BadFormat, inv.operands[0] + ": " +
                                                       std::string(cardvault::messages::NOT_MC_DATA) +
                                                       (plan.reason.empty() ? "" : " (" + plan.reason + ")"));
  if (plan.verdict == cardvault::UploadVerdict::NotEnoughSpace)
    return Refused(inv.operands[0] + ": " + std::string(cardvault::messages::NOT_ENOUGH_SPACE));
  // plan.save is dereferenced only from here on, after the verdict for files that hold no save has
  // returned.
  if (plan.replaces && !inv.Has("--overwrite"))
    return Refused("a save named " + plan.save->name + " is already on the card (number " +
                   std::to_string(*plan.replaces) + "); --overwrite replaces it");
  ProgressBar bar(context.link, "upload");
  bar.Start();
  bool deleted = false;
  const base::Status uploaded =
      session.UploadFile(slot, *plan.save, cardvault::ListedAt(listing->records, plan.replaces), &deleted);
  bar.Stop();
  // The save being replaced is deleted before the new one is written: when
  // the write then fails, say that the card no longer holds the old one.
  return SayDeleted(uploaded, deleted, plan.save->name, inv.operands[0] + " still holds the new one");
}

// Every change to the card is recorded in its history first, so that it
// can be undone.
base::Status Run(Context& context, CardSession& session) {
  // Must outlive RunCard, since the session holds a pointer to it. The session itself lives on in
  // the caller, which still leaves the card service with it, so the pointer is cleared before this
  // object goes.
  cardvault::CardHistory history;
  session.KeepHistory(&history);
  const base::Status status = RunCard(context, session);
  session.KeepHistory(nullptr);
  return status;
}

} // namespace

// History runs in the plain frame because it opens no card service; the rest run in the frame that
// makes the session and leaves the service afterwards.
int RunCardCommand(Context& context) {
  if (std::string(context.invocation.command->name) == "card history") return RunClaimed(context, History);
  return RunOnCardService(context, Run);
}

} // namespace cartctl
