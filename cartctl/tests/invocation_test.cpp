/*
 * Checks how cartctl reads its command line: the words typed become a command with operands and
 * options, or a refusal with an exact message. Words cuts each table row into arguments for
 * ParseInvocation, and refused lines go on through ExitStatusOf to the exit status. The last tests
 * cover the texts some operands and options carry: rectangles, sound offsets and save numbers.
 * Each table row is independent of the others, and its text is attached to the checks so that a
 * failure names the row.
 */
#include "cartctl/core/invocation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cartctl/core/exit_status.h"
#include "cartctl/core/rect_text.h"

namespace cartctl {
namespace {

// Splits at blanks and drops empty words, so "" gives an empty list and a run of blanks counts as
// one. A row therefore can't hold an empty argument or one with a blank in it.
std::vector<std::string> Words(const char* line) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = line;; ++p) {
    // The closing NUL counts as a separator too, so the last word is stored before the loop ends.
    if (*p == ' ' || *p == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  return words;
}

TEST(Invocation, CommandsWithTheirOperandsAndFlags) {
  struct Row {
    const char* line;
    const char* command;
    size_t operands;
    uint8_t slot;
  };
  // Options may stand before, after or among the operands, and an option's value is not counted as
  // an operand: "card get 3 out.mxd --slot 1" has two operands, not three.
  constexpr Row ROWS[] = {
      {"status", "status", 0, 0},
      {"status --port builtin --timeout 200", "status", 0, 0},
      {"--min-rate 0 card dump a.mcr", "card dump", 1, 0},
      {"--slot 1 card list --json", "card list", 0, 1},
      {"card get 3 out.mxd --slot 1", "card get", 2, 1},
      {"card put a.mxd --overwrite", "card put", 1, 0},
      {"sound get 01AC00 a.wav", "sound get", 2, 0},
      {"frame grab a.png --rect 0,0,64,32 --24", "frame grab", 1, 0},
      {"frame view a.tim b.png --depth 8 --clut 0,480 --transparent", "frame view", 2, 0},
      {"frame info http://127.0.0.1:8080 --json", "frame info", 1, 0},
  };
  for (const Row& row : ROWS) {
    const auto inv = ParseInvocation(Words(row.line));
    // ASSERT rather than EXPECT, because the lines below read through inv.
    ASSERT_TRUE(inv.Ok()) << row.line << ": " << inv.Failure().Message();
    EXPECT_STREQ(inv->command->name, row.command) << row.line;
    EXPECT_EQ(inv->operands.size(), row.operands) << row.line;
    EXPECT_EQ(inv->slot, row.slot) << row.line;
  }
  // This line is also in the table above, which has already shown that it parses.
  const auto grab = ParseInvocation(Words("frame grab a.png --rect 0,0,64,32 --24"));
  EXPECT_EQ(grab->rect, "0,0,64,32");
  EXPECT_TRUE(grab->Has("--24"));
  const auto view = ParseInvocation(Words("frame view a.bin b.png --depth 8 --clut 1,2 --depth 4"));
  ASSERT_TRUE(view.Ok());
  EXPECT_EQ(*view->Value("--depth"), "4"); // the last one given
  EXPECT_EQ(*view->Value("--clut"), "1,2");
  // An option that was not given yields a null pointer, so Value must be tested before it is
  // dereferenced.
  EXPECT_EQ(view->Value("--rect"), nullptr);
}

TEST(Invocation, BadCommandLinesAreRefusedWithTheReason) {
  struct Row {
    const char* line;
    const char* message;
  };
  // Messages are compared whole, so a change of wording has to be made here as well. The
  // --overwrite row shows that options belong to commands: card put takes it above, card list
  // refuses it.
  constexpr Row ROWS[] = {
      {"", "expected a command, found nothing"},
      {"card", "unknown command \"card\""},
      {"card frob", "unknown command \"card frob\""},
      {"card get 3", "card get: expected N FILE, found 1 operand"},
      {"card list extra", "card list: expected no operands, found 1 operand"},
      {"card list --overwrite", "card list: unknown option --overwrite"},
      {"--slot 2 card list", "--slot: expected 0 or 1, found \"2\""},
      {"--timeout 0 status", "--timeout: expected a number of milliseconds above 0, found \"0\""},
      {"status --min-rate fast", "--min-rate: expected a number of bytes per second, found \"fast\""},
      {"frame grab a.png --rect", "--rect needs a value"},
      {"--bogus status", "unknown option --bogus"},
  };
  for (const Row& row : ROWS) {
    const auto inv = ParseInvocation(Words(row.line));
    ASSERT_FALSE(inv.Ok()) << row.line;
    EXPECT_EQ(inv.Failure().Code(), base::ErrorCode::BadValue) << row.line;
    EXPECT_EQ(inv.Failure().Message(), row.message) << row.line;
    EXPECT_EQ(ExitStatusOf(inv.Failure()), EXIT_BAD_COMMAND) << row.line;
  }
}

// Help lifts the operand check and even the need for a full command: "card get" lacks both
// operands here, and "card" alone is refused as unknown in the test above.
TEST(Invocation, HelpNeedsNoOperands) {
  for (const char* line : {"--help", "card get --help", "card --help"}) {
    const auto inv = ParseInvocation(Words(line));
    ASSERT_TRUE(inv.Ok()) << line;
    EXPECT_TRUE(inv->help) << line;
  }
  // NamedCommand finds the command although its operands are missing, and steps over --slot
  // together with its value.
  EXPECT_STREQ(NamedCommand(Words("--slot 1 card get"))->name, "card get");
}

// Several codes share one status: Refused and Unsupported both give EXIT_REFUSED, Io and BadFormat
// both give EXIT_LOCAL_FILE.
TEST(Invocation, ExitStatusFollowsTheErrorCode) {
  EXPECT_EQ(ExitStatusOf(base::Error(base::ErrorCode::Link, "")), EXIT_LINK_FAILED);
  EXPECT_EQ(ExitStatusOf(base::Error(base::ErrorCode::Refused, "")), EXIT_REFUSED);
  EXPECT_EQ(ExitStatusOf(base::Error(base::ErrorCode::Unsupported, "")), EXIT_REFUSED);
  EXPECT_EQ(ExitStatusOf(base::Error(base::ErrorCode::Io, "")), EXIT_LOCAL_FILE);
  EXPECT_EQ(ExitStatusOf(base::Error(base::ErrorCode::BadFormat, "")), EXIT_LOCAL_FILE);
}

// The Manual Snap dialog's checks and rounding, and no others: W counts
// pixels at both depths, and an area past an edge wraps around.
TEST(RectText, RectanglesAsTheManualSnapDialogTakesThem) {
  struct Row {
    const char* text;
    bool depth24;
    framegrab::SnapRequest taken;
  };
  // X and width are rounded up to multiples of 4, so "1,0,5,1" becomes x 4 and width 8, while the
  // height stays 1. The last row shows that x 1024 and y 512 are still taken.
  constexpr Row ROWS[] = {
      {"8,16,64,32", false, {framegrab::DEPTH_15, 8, 16, 64, 32}},
      {"1,0,5,1", false, {framegrab::DEPTH_15, 4, 0, 8, 1}},
      {"0,0,1024,512", false, {framegrab::DEPTH_15, 0, 0, 1024, 512}},
      {"0,0,680,512", true, {framegrab::DEPTH_24, 0, 0, 680, 512}},
      // The largest snap: 1536 units across, the line's first 512 again.
      {"0,0,1024,512", true, {framegrab::DEPTH_24, 0, 0, 1024, 512}},
      {"1020,0,8,4", false, {framegrab::DEPTH_15, 1020, 0, 8, 4}},
      {"1024,512,4,20", true, {framegrab::DEPTH_24, 1024, 512, 4, 20}},
  };
  for (const Row& row : ROWS) {
    const auto r = ParseRect(row.text, row.depth24);
    ASSERT_TRUE(r.Ok()) << row.text << ": " << r.Failure().Message();
    EXPECT_EQ(r->depth, row.taken.depth) << row.text;
    EXPECT_EQ(r->x, row.taken.x) << row.text;
    EXPECT_EQ(r->y, row.taken.y) << row.text;
    EXPECT_EQ(r->width, row.taken.width) << row.text;
    EXPECT_EQ(r->height, row.taken.height) << row.text;
  }
  // 1025, 513 and 1028 are the near misses of the limits 1024, 512 and 1024; the trailing comma in
  // "0,0,1024,512," spoils an otherwise valid rectangle. The limits are the same at both depths,
  // hence the inner loop.
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,0,4,4", "0,0,0,4", "0,0,4,0", "0,0,1028,4",
                          "0,0,1024,512,", "-4,0,4,4", "1025,0,4,4", "0,513,4,4", "0,0,4,513"}) {
    for (const bool depth24 : {false, true}) {
      const auto refused = ParseRect(bad, depth24);
      EXPECT_FALSE(refused.Ok()) << bad;
      if (!refused) {
        EXPECT_EQ(refused.Failure().Code(), base::ErrorCode::BadValue) << bad;
      }
    }
  }
}

// Offsets are hexadecimal with or without 0x, so "80000" means 0x80000 and is too large, while
// 0x7FFF0 is taken. Save numbers are decimal and end at 14. Trailing characters spoil both, as in
// "12 " and "1x".
TEST(RectText, OffsetsAndSaveNumbers) {
  EXPECT_EQ(*ParseOffset("01AC00"), 0x1AC00u);
  EXPECT_EQ(*ParseOffset("0x7fff0"), 0x7FFF0u);
  for (const char* bad : {"", "0x", "80000", "zz", "12 "}) EXPECT_FALSE(ParseOffset(bad).Ok()) << bad;
  EXPECT_EQ(*ParseFileNumber("14"), 14);
  for (const char* bad : {"15", "-1", "", "1x"}) EXPECT_FALSE(ParseFileNumber(bad).Ok()) << bad;
}

} // namespace
} // namespace cartctl
