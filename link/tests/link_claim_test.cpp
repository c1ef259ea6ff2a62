// The link claims: one holder at a time, and polls that stand aside for a
// command waiting in line.

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "link/link_claim.h"

namespace {

using comms::CLAIMED_FOR_OPERATION;
using comms::CLAIMED_FOR_POLL;
using comms::CommandClaim;
using comms::LinkClaim;
using namespace std::chrono_literals;

// Long enough never to run out on a loaded machine: a hang guard only.
constexpr auto GENEROUS = 20s;

TEST(LinkClaim, OnlyOneAtATimeAndReleasedWhenItGoesAway) {
  comms::LinkRecord link;
  auto first = LinkClaim::Try(link);
  ASSERT_TRUE(first);
  EXPECT_EQ(link.busy.load(), CLAIMED_FOR_OPERATION);
  EXPECT_FALSE(LinkClaim::Try(link));
  EXPECT_FALSE(LinkClaim::TryPoll(link));
  first->Release();
  EXPECT_EQ(link.busy.load(), 0u);
  {
    auto poll = LinkClaim::TryPoll(link);
    ASSERT_TRUE(poll);
    EXPECT_EQ(link.busy.load(), CLAIMED_FOR_POLL);
    EXPECT_FALSE(LinkClaim::Try(link));
  }
  EXPECT_EQ(link.busy.load(), 0u); // released as the claim went away
}

TEST(CommandClaim, AskWaitsInLineOnlyBehindAPoll) {
  enum class Got { Nothing, Held, InLine };
  struct Row {
    const char* name;
    uint32_t holder;  // the busy marker as the command finds it
    uint32_t in_line; // commands already waiting
    Got got;
  };
  constexpr Row ROWS[] = {
      {"a free link", 0, 0, Got::Held},
      {"a poll under way", CLAIMED_FOR_POLL, 0, Got::InLine},
      {"an operation under way", CLAIMED_FOR_OPERATION, 0, Got::Nothing},
      {"another command in line", CLAIMED_FOR_POLL, 1, Got::Nothing},
      {"another command in line, link just freed", 0, 1, Got::Nothing},
  };
  for (const Row& row : ROWS) {
    comms::LinkRecord link;
    link.busy = row.holder;
    link.waiting = row.in_line;
    auto claim = CommandClaim::Ask(link);
    const Got got = !claim ? Got::Nothing : claim->Held() ? Got::Held : Got::InLine;
    EXPECT_EQ(got, row.got) << row.name;
    EXPECT_EQ(link.waiting.load(), row.in_line + (got == Got::InLine ? 1u : 0u)) << row.name;
    claim.reset();
    EXPECT_EQ(link.waiting.load(), row.in_line) << row.name << ": the place in line is given up";
    EXPECT_EQ(link.busy.load(), row.holder) << row.name << ": a claim held is released";
  }
}

TEST(CommandClaim, PollsStandAsideWhileACommandWaits) {
  comms::LinkRecord link;
  auto poll = LinkClaim::TryPoll(link);
  ASSERT_TRUE(poll);
  auto command = CommandClaim::Ask(link);
  ASSERT_TRUE(command);
  ASSERT_FALSE(command->Held());
  poll->Release();
  // The link is free, yet the next poll leaves it to the command.
  EXPECT_FALSE(LinkClaim::TryPoll(link));
  EXPECT_EQ(link.busy.load(), 0u);
  auto taken = command->Take(GENEROUS);
  ASSERT_TRUE(taken);
  EXPECT_EQ(link.busy.load(), CLAIMED_FOR_OPERATION);
  EXPECT_EQ(link.waiting.load(), 0u);
  EXPECT_FALSE(command->Take(GENEROUS)) << "one claim per command";
  taken->Release();
  // Polling goes on once no command waits.
  EXPECT_TRUE(LinkClaim::TryPoll(link));
}

TEST(CommandClaim, TakeWaitsForThePollUnderWay) {
  comms::LinkRecord link;
  auto poll = LinkClaim::TryPoll(link);
  ASSERT_TRUE(poll);
  auto command = CommandClaim::Ask(link);
  ASSERT_TRUE(command);
  std::atomic<bool> waiting{false};
  std::thread poller([&] {
    // The poll ends while the command is waiting for it.
    while (!waiting.load()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    poll->Release();
  });
  waiting = true;
  auto taken = command->Take(GENEROUS);
  poller.join();
  ASSERT_TRUE(taken);
  EXPECT_EQ(link.busy.load(), CLAIMED_FOR_OPERATION);
}

TEST(CommandClaim, TakeGivesUpWhenTheLinkStaysBusy) {
  comms::LinkRecord link;
  auto poll = LinkClaim::TryPoll(link);
  ASSERT_TRUE(poll);
  auto command = CommandClaim::Ask(link);
  ASSERT_TRUE(command);
  EXPECT_FALSE(command->Take(10ms));
  EXPECT_EQ(link.waiting.load(), 0u) << "out of line: polls go on";
  EXPECT_EQ(link.busy.load(), CLAIMED_FOR_POLL) << "the poll keeps its claim";
  poll->Release();
  EXPECT_TRUE(LinkClaim::TryPoll(link));
}

TEST(LinkClaim, WaitStandsInLineUntilTheLinkIsFree) {
  comms::LinkRecord link;
  auto holder = LinkClaim::Try(link);
  ASSERT_TRUE(holder);
  std::thread releaser([&] {
    while (link.waiting.load() == 0) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(LinkClaim::TryPoll(link)); // busy, and a command waits
    holder->Release();
  });
  auto taken = LinkClaim::Wait(link, GENEROUS);
  releaser.join();
  ASSERT_TRUE(taken);
  EXPECT_EQ(link.waiting.load(), 0u);
  EXPECT_FALSE(LinkClaim::Wait(link, 5ms)) << "still held";
  EXPECT_EQ(link.waiting.load(), 0u);
}

} // namespace
