#pragma once

// Claims of the link record's busy marker: one operation at a time per
// record, and user commands ahead of background polls.
//
// A claim takes the marker from 0 with one atomic compare-and-swap, holds it
// for the whole operation and clears it at its end (when the claim is
// released or goes away). The marker's value says what holds the link: an
// operation, or a poll (a short background exchange repeated on a timer,
// such as a screen viewer's display read or a card change poll).
//
// Polls yield to commands. A command that finds a poll holding the link does
// not give up: it takes a place in line (the record's `waiting` count), and
// while any command waits no poll starts, so the link comes free within the
// poll under way; the command then takes it, waiting at most as long as its
// caller allows. A program's UI thread asks for the claim (CommandClaim::Ask,
// which never waits) and its worker takes it (Take), so the UI thread never
// waits for the link.
//
// The library's own calls never read or write the marker or the count.

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "link/comms.h"
#include "link/comms_api.h"

namespace comms {

// Values of LinkRecord::busy while claimed.
inline constexpr uint32_t CLAIMED_FOR_OPERATION = 1;
inline constexpr uint32_t CLAIMED_FOR_POLL = 2;

// The link taken for one operation or poll; released when the claim goes away.
class COMMS_API LinkClaim {
public:
  // The link for an operation, or nothing while anything holds it.
  static std::optional<LinkClaim> Try(LinkRecord& link);
  // The link for a poll, or nothing while anything holds it or a command
  // waits for it: the poll stands aside and tries again at its next turn.
  static std::optional<LinkClaim> TryPoll(LinkRecord& link);
  // The link for an operation, waited for (as a command in line, so that
  // polls stand aside) up to `limit`; nothing when it stayed busy that long.
  static std::optional<LinkClaim> Wait(LinkRecord& link, std::chrono::milliseconds limit);

  LinkClaim(LinkClaim&& other) noexcept : m_link(other.m_link) { other.m_link = nullptr; }
  LinkClaim& operator=(LinkClaim&&) = delete;
  LinkClaim(const LinkClaim&) = delete;
  ~LinkClaim() { Release(); }
  void Release();

private:
  friend class CommandClaim;
  explicit LinkClaim(LinkRecord& link) : m_link(&link) {}
  LinkRecord* m_link;
};

// A user's command's claim, asked for where the command starts (the UI
// thread) and taken where it runs (its worker).
class COMMS_API CommandClaim {
public:
  // The link at once when it is free; a place in line when a poll holds it
  // (polls stand aside from now on); nothing when an operation holds it or
  // another command already waits for it: the command is not carried out,
  // as while any operation runs.
  static std::optional<CommandClaim> Ask(LinkRecord& link);
  // A command that already holds the link (handed on from a dialog that
  // kept it).
  explicit CommandClaim(LinkClaim claim) : m_claim(std::move(claim)) {}

  CommandClaim(CommandClaim&& other) noexcept;
  CommandClaim& operator=(CommandClaim&&) = delete;
  CommandClaim(const CommandClaim&) = delete;
  // Gives up the place in line, or releases the link when it was taken.
  ~CommandClaim();

  // True when the link is held, false while the command waits in line.
  bool Held() const { return m_claim.has_value(); }
  // The link: at once when held, otherwise waited for up to `limit`.
  // Nothing when it stayed busy that long; the place in line is given up
  // then, and the caller tells the user that the command was not carried
  // out. Either way this claim holds nothing afterwards.
  std::optional<LinkClaim> Take(std::chrono::milliseconds limit);

private:
  explicit CommandClaim(LinkRecord& link);
  void LeaveLine();

  std::optional<LinkClaim> m_claim;
  LinkRecord* m_in_line = nullptr; // counted in m_in_line->waiting while set
};

} // namespace comms
