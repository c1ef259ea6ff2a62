// Every change to a card, recorded in its history first; undo and redo.

#include <ctime>

#include "cardvault/core/card_session.h"
#include "link/port_settings.h"

namespace cardvault {
namespace {

std::string Described(const HistoryEntry& entry) {
  std::string text = entry.operation;
  for (size_t i = 0; i < entry.saves.size(); ++i) text += (i == 0 ? " of " : ", ") + entry.saves[i];
  return text + " (change " + std::to_string(entry.id) + ")";
}

} // namespace

std::string CardSession::HistoryKey(uint8_t slot) const {
  return HistoryKeyOf(comms::CurrentPortSettings(m_link), slot);
}

base::Result<HistoryLog> CardSession::LoadHistory(uint8_t slot) const {
  if (!m_history) return HistoryLog{HistoryKey(slot), {}, 0, {}};
  return m_history->Load(HistoryKey(slot));
}

base::Result<std::optional<CardSession::ChangeTicket>>
CardSession::RecordBeforeChange(uint8_t slot, std::string operation, std::vector<std::string> saves) {
  if (!m_history) return std::optional<ChangeTicket>();
  auto before = ReadCardImage(slot);
  if (!before) return before.Failure();
  const std::string key = HistoryKey(slot);
  const uint32_t limit = comms::CurrentPortSettings(m_link).history_size;
  auto id =
      m_history->Record(key, *before, std::move(operation), std::move(saves), std::time(nullptr), limit);
  if (!id)
    return base::Error(id.Failure().Code(), id.Failure().Message() + "; nothing on the card was changed");
  return std::optional<ChangeTicket>(ChangeTicket{key, *id});
}

void CardSession::FinishChange(uint8_t slot, const std::optional<ChangeTicket>& ticket,
                               const base::Status& outcome) {
  if (ticket && m_history) {
    // The card as the change left it: what undo expects to find. A status
    // word that said no leaves the link working; after a failure of the
    // link itself the card is not read, and the entry says it is unknown.
    std::optional<uint64_t> after_hash;
    if (outcome || outcome.Failure().Code() != base::ErrorCode::Link)
      if (auto after = ReadCardImage(slot)) after_hash = CardHash(*after);
    // The change is made; a log that cannot be written now leaves the
    // entry pending, which undo takes as a failed change.
    (void)m_history->Finish(ticket->key, ticket->id, outcome ? HistoryState::Done : HistoryState::Failed,
                            after_hash);
  }
  // A failed change leaves the card as nobody listed it.
  if (!outcome) MarkCardUnlisted();
}

base::Status CardSession::ChangeCard(uint8_t slot, std::string operation, std::vector<std::string> saves,
                                     const std::function<base::Status()>& change) {
  auto ticket = RecordBeforeChange(slot, std::move(operation), std::move(saves));
  if (!ticket) return ticket.Failure();
  const base::Status outcome = change();
  FinishChange(slot, *ticket, outcome);
  return outcome;
}

base::Status CardSession::Undo(uint8_t slot, bool force) { return PutBack(slot, true, force); }

base::Status CardSession::Redo(uint8_t slot, bool force) { return PutBack(slot, false, force); }

base::Status CardSession::PutBack(uint8_t slot, bool undo, bool force) {
  const char* what = undo ? "undo" : "redo";
  auto log = LoadHistory(slot);
  if (!log) return log.Failure();
  if (undo ? log->position == 0 : log->position >= log->entries.size())
    return base::Error(base::ErrorCode::NotFound,
                       std::string(what) + ": the card's history holds nothing to " + what);
  const size_t index = undo ? log->position - 1 : log->position;
  const HistoryEntry& entry = log->entries[index];
  auto image = undo ? m_history->BeforeImage(log->key, entry) : m_history->AfterImage(log->key, entry);
  if (!image)
    return base::Error(image.Failure().Code(),
                       std::string(what) + ": " + image.Failure().Message() + "; nothing was written");
  auto now = ReadCardImage(slot);
  if (!now) return now.Failure();
  const uint64_t now_hash = CardHash(*now);
  const uint64_t target_hash = CardHash(*image);
  // Undo expects the card as the change left it (a failed change that left
  // it unreadable: as it was before, or anything once forced); redo, as
  // undo left it.
  const std::optional<uint64_t> expected = undo ? entry.after_hash : std::optional(entry.before_hash);
  if (!force && now_hash != target_hash && (!expected || now_hash != *expected))
    return base::Error(base::ErrorCode::Changed,
                       std::string(what) + ": the card changed since " + Described(entry) +
                           (expected ? "" : ", or that change left it unknown") + "; nothing was written");
  if (undo) {
    // What undo replaces is what redo puts back.
    if (auto s = m_history->KeepAfterImage(log->key, entry.id, *now); !s)
      return base::Error(s.Failure().Code(), "undo: " + s.Failure().Message() + "; nothing was written");
  }
  if (now_hash != target_hash) {
    if (auto s = WriteCardImage(slot, *image); !s) {
      MarkCardUnlisted();
      return s;
    }
  }
  return m_history->SetPosition(log->key, undo ? index : index + 1);
}

} // namespace cardvault
