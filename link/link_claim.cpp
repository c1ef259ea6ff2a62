#include "link/link_claim.h"

#include <thread>
#include <utility>

namespace comms {
namespace {

bool ClaimAs(LinkRecord& link, uint32_t holder) {
  uint32_t idle = 0;
  return link.busy.compare_exchange_strong(idle, holder);
}

// Tries until `deadline`. A poll holds the link for one short exchange, so a
// millisecond between tries costs nothing worth a wake-up channel.
bool ClaimBy(LinkRecord& link, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (ClaimAs(link, CLAIMED_FOR_OPERATION)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

} // namespace

std::optional<LinkClaim> LinkClaim::Try(LinkRecord& link) {
  if (!ClaimAs(link, CLAIMED_FOR_OPERATION)) return std::nullopt;
  return LinkClaim(link);
}

std::optional<LinkClaim> LinkClaim::TryPoll(LinkRecord& link) {
  if (link.waiting.load() != 0 || !ClaimAs(link, CLAIMED_FOR_POLL)) return std::nullopt;
  // A command may have come in line between the look and the claim: it
  // goes first all the same.
  if (link.waiting.load() != 0) {
    link.busy.store(0);
    return std::nullopt;
  }
  return LinkClaim(link);
}

std::optional<LinkClaim> LinkClaim::Wait(LinkRecord& link, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  ++link.waiting;
  const bool taken = ClaimBy(link, deadline);
  --link.waiting;
  if (!taken) return std::nullopt;
  return LinkClaim(link);
}

void LinkClaim::Release() {
  if (m_link) m_link->busy.store(0);
  m_link = nullptr;
}

std::optional<CommandClaim> CommandClaim::Ask(LinkRecord& link) {
  // Another command in line comes first; it will hold the link soon.
  if (link.waiting.load() != 0) return std::nullopt;
  for (;;) {
    if (auto claim = LinkClaim::Try(link)) return CommandClaim(std::move(*claim));
    const uint32_t holder = link.busy.load();
    if (holder == CLAIMED_FOR_POLL) return CommandClaim(link);
    if (holder != 0) return std::nullopt;
    // Released between the claim and the look: try again.
  }
}

CommandClaim::CommandClaim(LinkRecord& link) : m_in_line(&link) { ++link.waiting; }

CommandClaim::CommandClaim(CommandClaim&& other) noexcept
    : m_claim(std::move(other.m_claim)), m_in_line(other.m_in_line) {
  other.m_claim.reset();
  other.m_in_line = nullptr;
}

CommandClaim::~CommandClaim() { LeaveLine(); }

void CommandClaim::LeaveLine() {
  if (m_in_line) --m_in_line->waiting;
  m_in_line = nullptr;
}

std::optional<LinkClaim> CommandClaim::Take(std::chrono::milliseconds limit) {
  if (m_claim) return std::exchange(m_claim, std::nullopt);
  if (!m_in_line) return std::nullopt;
  const bool taken = ClaimBy(*m_in_line, std::chrono::steady_clock::now() + limit);
  LinkRecord& link = *m_in_line;
  LeaveLine();
  if (!taken) return std::nullopt;
  return LinkClaim(link);
}

} // namespace comms
