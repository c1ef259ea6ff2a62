// The cartsim command line.

#include <gtest/gtest.h>

#include "cartsim/server_options.h"

namespace {

using Args = std::vector<std::string>;

// Feeds argument lists to ParseServerOptions and checks what comes back. One long list sets most
// options together, short lists then check defaults and the choices that would clash with it, and
// a table of bad lists must each be refused with a message. A result tests as true when parsing
// succeeded, and only then are its fields read. The calls share one error string, so what an
// earlier call left in it matters to a later check.
TEST(ServerOptions, ParsesEveryOptionAndRefusesBadValues) {
  std::string error;
  // The list holds no program name: its first element is already an option. A value is an element
  // of its own after its option, while switches such as --memory-only take none.
  const auto o = cartsim::ParseServerOptions(Args{"--tcp",
                                                  "0.0.0.0:9000",
                                                  "--listen-beyond-loopback",
                                                  "--frame-deadline",
                                                  "7",
                                                  "--unix",
                                                  "/tmp/s",
                                                  "--card1",
                                                  "c.mcd",
                                                  "--no-card0",
                                                  "--memory-only",
                                                  "--pocketstation",
                                                  "0",
                                                  "--picture",
                                                  "p.bmp",
                                                  "--depth",
                                                  "24",
                                                  "--sound",
                                                  "s.sbd",
                                                  "--version",
                                                  "34",
                                                  "--unavailable",
                                                  "6",
                                                  "--refuse",
                                                  "2",
                                                  "--no-answer",
                                                  "--rate",
                                                  "20000",
                                                  "--drop-after",
                                                  "1000",
                                                  "--error-status",
                                                  "8001",
                                                  "--error-command",
                                                  "1C",
                                                  "--bad-checksum",
                                                  "--huge-display",
                                                  "--directory-count",
                                                  "-1",
                                                  "--read-file-count",
                                                  "16",
                                                  "--write-file-count",
                                                  "2"},
                                             &error);
  // An ASSERT, not an EXPECT: the lines below read through o, so the test must end here if parsing
  // failed.
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->tcp_host, "0.0.0.0");
  EXPECT_EQ(o->tcp_port, 9000);
  // Still true although --unix is given too: that option adds a socket path beside TCP, while
  // --unix-only below turns TCP off.
  EXPECT_TRUE(o->tcp);
  EXPECT_TRUE(o->beyond_loopback);
  EXPECT_EQ(o->frame_deadline_s, 7u);
  EXPECT_EQ(o->unix_path, "/tmp/s");
  EXPECT_EQ(o->console.card_paths[1], "c.mcd");
  EXPECT_FALSE(o->console.card_inserted[0]);
  EXPECT_TRUE(o->console.card_inserted[1]);
  EXPECT_TRUE(o->console.cards_in_memory);
  EXPECT_EQ(o->console.pocketstation_slot, 0);
  EXPECT_EQ(o->console.picture_path, "p.bmp");
  EXPECT_EQ(o->console.frame_depth, cartsim::FrameDepth::Bits24);
  EXPECT_EQ(o->console.sound_path, "s.sbd");
  // Read as hexadecimal without a prefix: "34" becomes 0x34, which is 52. The error status and
  // error command are read the same way, but "1000" for --drop-after is decimal.
  EXPECT_EQ(o->console.version, 0x34);
  EXPECT_EQ(o->console.service_states[6], cartsim::ServiceState::Unavailable);
  EXPECT_EQ(o->console.service_states[2], cartsim::ServiceState::Refused);
  // The states are indexed by service number. No option named service 1, so it shows that changing
  // 6 and 2 leaves others alone.
  EXPECT_EQ(o->console.service_states[1], cartsim::ServiceState::Available);
  EXPECT_TRUE(o->console.faults.no_answer);
  EXPECT_EQ(o->console.faults.drop_after, 1000u);
  EXPECT_EQ(o->console.faults.bytes_per_second, 20000u);
  EXPECT_EQ(o->console.faults.error_status, 0x8001);
  EXPECT_EQ(o->console.faults.error_status_command, 0x1C);
  EXPECT_TRUE(o->console.faults.bad_checksum);
  EXPECT_TRUE(o->console.faults.huge_display);
  // A negative count is accepted here, but --read-file-count refuses -1 in the table below, so the
  // two options don't share one range.
  EXPECT_EQ(o->console.faults.directory_count, -1);
  EXPECT_EQ(o->console.faults.read_file_count, 16);
  EXPECT_EQ(o->console.faults.write_file_count, 2);

  const auto unix_only = cartsim::ParseServerOptions(Args{"--unix-only", "/tmp/s"}, &error);
  ASSERT_TRUE(unix_only);
  EXPECT_FALSE(unix_only->tcp);
  // Without --pocketstation the slot is 1, so the 0 checked above came from the option.
  EXPECT_EQ(unix_only->console.pocketstation_slot, 1);
  EXPECT_FALSE(unix_only->console.pocketstation_over_card_file) << "a --card1 file is a plain card";
  // Reads the first list's result again, where "--pocketstation 0" was given.
  EXPECT_TRUE(o->console.pocketstation_over_card_file) << "unless --pocketstation names the slot";
  const auto no_pocketstation = cartsim::ParseServerOptions(Args{"--pocketstation", "none"}, &error);
  ASSERT_TRUE(no_pocketstation);
  EXPECT_FALSE(no_pocketstation->console.pocketstation_slot);
  const auto state = cartsim::ParseServerOptions(Args{"--pocket-state", "pk.state"}, &error);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->console.pocket_state_path, "pk.state");
  // The brackets keep the colons of the address apart from the one before the port; the stored
  // host has lost them.
  const auto ipv6 = cartsim::ParseServerOptions(Args{"--tcp", "[::1]:7541"}, &error);
  ASSERT_TRUE(ipv6);
  EXPECT_FALSE(ipv6->beyond_loopback);
  EXPECT_EQ(ipv6->tcp_host, "::1");
  EXPECT_EQ(ipv6->tcp_port, 7541);

  // Covers a missing value, an empty host, an unknown option, text that is no number and numbers
  // out of range: 70000 is above 65535, the highest port.
  const Args BAD[] = {
      {"--tcp"},
      {"--tcp", "70000"},
      {"--tcp", ":80"},
      {"--depth", "16"},
      {"--version", "xyz"},
      {"--unavailable", "256"},
      {"--drop-after", "0"},
      {"--rate", "0"},
      {"--frame-deadline", "0"},
      {"--frame-deadline", "3601"},
      {"--pocketstation", "2"},
      {"--error-status", "0"},
      {"--error-command", "0F"},
      {"--directory-count", "40000"},
      {"--read-file-count", "-1"},
      {"--frobnicate"},
  };
  for (const Args& args : BAD) {
    // Without this, the message of the previous refusal would satisfy the check that this one gave
    // a message.
    error.clear();
    // Indexing args[0] needs every row to hold at least the option's name.
    EXPECT_FALSE(cartsim::ParseServerOptions(args, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

} // namespace
