/*
 * Feeds request_of tables of argument lists and compares the Request that comes back: its mode,
 * its complaint, and the values of --quiet, --log and the board's place. The first test fixes
 * which mode wins, the next where operands are refused, and the rest cover values and faults.
 * Complaints are compared whole, so a change of wording in the parser must be made here too. The
 * tests share no state and can run in any order.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace quilmb::cli {
namespace {

// The order of the arguments decides, not a rank among the modes: --check before --help checks,
// and in a cluster the letters count from left to right, so -hV is help and -Vh is version. A bare
// -- ends the options and leaves a plain run.
TEST(Options, TheFirstOptionDecides) {
  const struct {
    std::vector<const char*> arguments;
    Mode expected;
  } cases[] = {
      {{}, Mode::kRun},
      {{"--"}, Mode::kRun},
      {{"--version"}, Mode::kVersion},
      {{"-V"}, Mode::kVersion},
      {{"/event", "--help"}, Mode::kHelp},
      {{"-h"}, Mode::kHelp},
      {{"-hV"}, Mode::kHelp},
      {{"-Vh"}, Mode::kVersion},
      {{"--check", "--help"}, Mode::kCheck},
      {{"--help", "--version"}, Mode::kHelp},
  };
  for (const auto& c : cases) {
    const Request request = request_of(c.arguments);
    EXPECT_EQ(request.mode, c.expected) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(request.complaint, "") << ::testing::PrintToString(c.arguments);
  }
}

// A word left over stops a run and the check, as GNU programs stop; the
// help and the version answer beside it. An option's fault is found first.
TEST(Options, AnOperandStopsARunButNotTheHelp) {
  // The rows keep only a pointer into this string, so it has to outlive the loop. Of its 100 bytes
  // the complaint quotes the first 64, with the dots after the closing quote.
  const std::string long_word(100, 'w');
  // After -- a word such as --help or -q is an operand, whatever its dashes. Control bytes come
  // back spelled out, ESC as the four characters \x1B, so the complaint sends a terminal no
  // control sequence.
  const struct {
    std::vector<const char*> arguments;
    Mode mode;
    std::string fault;  // for kMisused
  } cases[] = {
      {{"chek"}, Mode::kMisused, "extra operand 'chek'"},
      {{"NODE1", "/srv/bbs", "-"}, Mode::kMisused, "extra operand 'NODE1'"},
      {{"-"}, Mode::kMisused, "extra operand '-'"},
      {{""}, Mode::kMisused, "extra operand ''"},
      {{"--check", "NODE1"}, Mode::kMisused, "extra operand 'NODE1'"},
      {{"--", "--chek", "-h"}, Mode::kMisused, "extra operand '--chek'"},
      {{"--check", "--", "--help"}, Mode::kMisused, "extra operand '--help'"},
      {{"--", "-q"}, Mode::kMisused, "extra operand '-q'"},
      {{"-q", "\x1b]0;owned\a"}, Mode::kMisused, "extra operand '\\x1B]0;owned\\x07'"},
      {{long_word.c_str()}, Mode::kMisused, "extra operand '" + long_word.substr(0, 64) + "'..."},
      {{"chek", "--chek"}, Mode::kMisused, "unrecognized option '--chek'"},
      {{"/event", "--help"}, Mode::kHelp, ""},
      {{"NODE1", "-hV"}, Mode::kHelp, ""},
      {{"--version", "chek"}, Mode::kVersion, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Request request = request_of(c.arguments);
    EXPECT_EQ(request.mode, c.mode);
    EXPECT_EQ(request.complaint,
              c.fault.empty()
                  ? ""
                  : "quilmb: " + c.fault + "\nTry 'quilmb --help' for more information.\n");
  }
}

// -q and --log shape the run and leave the mode to the others; the last
// --log counts.
TEST(Options, QuietAndLogGoWithAnyMode) {
  // In -qV the q sets quiet and the V still picks the mode, so the two kinds of letter can share a
  // cluster.
  const struct {
    std::vector<const char*> arguments;
    Mode mode;
    bool quiet;
    std::string log;
  } cases[] = {
      {{"-q"}, Mode::kRun, true, ""},
      {{"--quiet", "--log=quilmb.log"}, Mode::kRun, true, "quilmb.log"},
      {{"--log", "a.log", "--log=/var/log/b.log"}, Mode::kRun, false, "/var/log/b.log"},
      {{"-qV"}, Mode::kVersion, true, ""},
      {{"--log=x", "--check"}, Mode::kCheck, false, "x"},
  };
  for (const auto& c : cases) {
    const Request request = request_of(c.arguments);
    EXPECT_EQ(request.mode, c.mode) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(request.quiet, c.quiet) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(request.log, c.log) << ::testing::PrintToString(c.arguments);
  }
}

// A typo anywhere, even beside a good option, runs nothing.
TEST(Options, AnOptionNotKnownIsMisuse) {
  // A shortened long option is refused: --vers is unknown here, although GNU getopt_long would
  // take it for --version. An empty value is reported under the long name even when -C was typed.
  const struct {
    std::vector<const char*> arguments;
    std::string first_line;
  } cases[] = {
      {{"--chek"}, "quilmb: unrecognized option '--chek'\n"},
      {{"--check", "--verbose"}, "quilmb: unrecognized option '--verbose'\n"},
      {{"--help", "-x"}, "quilmb: invalid option -- 'x'\n"},
      {{"-v"}, "quilmb: invalid option -- 'v'\n"},
      {{"--vers"}, "quilmb: unrecognized option '--vers'\n"},
      {{"--check=now"}, "quilmb: option '--check' doesn't allow an argument\n"},
      {{"--log"}, "quilmb: option '--log' requires an argument\n"},
      {{"--log=", "-q"}, "quilmb: option '--log' needs a file name\n"},
      // An unset variable in `-C "$BOARD"` names no directory, not this one.
      {{"-C", ""}, "quilmb: option '--directory' needs a directory name\n"},
      {{"--check", "--directory="}, "quilmb: option '--directory' needs a directory name\n"},
      {{"-C", "", "--help"}, "quilmb: option '--directory' needs a directory name\n"},
      // Nor does `--user="$BOARD_USER"` drop the check of whose board it is.
      {{"--user="}, "quilmb: option '--user' needs a user name\n"},
      {{"--trust-group=", "--check"}, "quilmb: option '--trust-group' needs a group name\n"},
      {{"--quiet=yes"}, "quilmb: option '--quiet' doesn't allow an argument\n"},
  };
  for (const auto& c : cases) {
    const Request request = request_of(c.arguments);
    EXPECT_EQ(request.mode, Mode::kMisused);
    EXPECT_EQ(request.complaint, c.first_line + "Try 'quilmb --help' for more information.\n");
  }
}

// The board's place beside any mode, the last of each option counting; a
// value missing is misuse.
TEST(Options, TheBoardsPlaceIsTakenBesideTheMode) {
  const struct {
    std::vector<const char*> arguments;
    Mode mode;
    // Filled by position: directory, trust_group, user. All three are strings, so reordering
    // BoardPlace's fields would still compile and put the values under the wrong names.
    BoardPlace board;
  } cases[] = {
      {{"-C", "/srv/bbs"}, Mode::kRun, {"/srv/bbs", "", ""}},
      {{"-C/srv/a", "--directory=/srv/b", "--check"}, Mode::kCheck, {"/srv/b", "", ""}},
      {{"--trust-group=bbs", "--user=sysop"}, Mode::kRun, {"", "bbs", "sysop"}},
      {{"--user", "sysop", "--help"}, Mode::kHelp, {"", "", "sysop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Request request = request_of(c.arguments);
    EXPECT_EQ(request.mode, c.mode);
    EXPECT_EQ(request.board.directory, c.board.directory);
    EXPECT_EQ(request.board.trust_group, c.board.trust_group);
    EXPECT_EQ(request.board.user, c.board.user);
  }
  // With nothing after it -C has no value, and this complaint names the short letter, unlike the
  // one for an empty value. The vector lasts only for this statement; the complaint is a string of
  // the Request's own.
  const Request missing = request_of(std::vector<const char*>{"--check", "-C"});
  EXPECT_EQ(missing.mode, Mode::kMisused);
  EXPECT_EQ(missing.complaint,
            "quilmb: option requires an argument -- 'C'\n"
            "Try 'quilmb --help' for more information.\n");
}

}  // namespace
}  // namespace quilmb::cli
