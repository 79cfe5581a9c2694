/*
 * Tests the command-line reader against a small table of rules. One table of cases checks what is
 * read, through shown, which turns a result into a list of strings; a second checks the wording of
 * faults. The last two tests cover the shortening of long arguments and the two-line report.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace quilmb::cli {
namespace {

// One rule for each shape the reader tells apart: a long name alone, a flag with a letter, and an
// option with a value. A valueless and a value-taking letter are both needed for clusters such as
// "-hn5".
constexpr std::array<OptionRule, 3> kRules = {{
    {"check", '\0', false},
    {"help", 'h', false},
    {"records", 'n', true},
}};

// The options read, as "name" or "name=value", then the operands.
std::vector<std::string> shown(const CommandLine& line) {
  // Options come first and operands after them, so the list does not show how the two were mixed
  // on the command line.
  std::vector<std::string> items;
  for (const GivenOption& option : line.options) {
    std::string item(option.rule->long_name);
    // The "=" is added even for an empty value, which is how "--records=" shows as "records=".
    if (option.rule->takes_value) item += "=" + std::string(option.value);
    items.push_back(item);
  }
  // The brackets keep an operand such as "--chek", given after "--", apart from an option of that
  // name.
  for (const std::string_view operand : line.operands)
    items.push_back("[" + std::string(operand) + "]");
  return items;
}

// Among the cases are values that look like options, which are taken as values, and a second "--",
// which is an operand because the first one has already ended the options.
TEST(ReadCommandLine, ReadsOptionsAndOperandsAsGnuProgramsDo) {
  const struct {
    std::vector<const char*> arguments;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, {}},
      {{"--check"}, {"check"}},
      {{"NODE1", "--help", "/srv/bbs"}, {"help", "[NODE1]", "[/srv/bbs]"}},
      {{"-h"}, {"help"}},
      {{"-hh"}, {"help", "help"}},
      {{"-hn5"}, {"help", "records=5"}},
      {{"-n", "7", "FILE"}, {"records=7", "[FILE]"}},
      {{"--records=9"}, {"records=9"}},
      {{"--records="}, {"records="}},
      {{"--records", "-h"}, {"records=-h"}},
      {{"-n", "--"}, {"records=--"}},
      {{"-", "--check"}, {"check", "[-]"}},
      {{""}, {"[]"}},
      {{"--", "--chek", "-x"}, {"[--chek]", "[-x]"}},
      {{"--check", "--", "--"}, {"check", "[--]"}},
  };
  for (const auto& c : cases) {
    const CommandLine line = read_command_line(c.arguments, kRules);
    EXPECT_EQ(line.fault, "") << ::testing::PrintToString(c.arguments);
    // The fault is checked just before, since a fault would cut the lists short and make this
    // difference hard to explain.
    EXPECT_EQ(shown(line), c.expected) << ::testing::PrintToString(c.arguments);
    // The index finds the rule's row in a table laid out as the rules are.
    for (const GivenOption& option : line.options) EXPECT_EQ(&kRules.at(option.index), option.rule);
  }
}

// Long options are quoted whole with their dashes, and short ones by the letter alone. In the last
// case only C3, the first byte of a two-byte letter, is shown, as a cluster is read byte by byte.
TEST(ReadCommandLine, AFaultIsWordedAsGnuProgramsWordIt) {
  const struct {
    std::vector<const char*> arguments;
    std::string fault;
  } cases[] = {
      {{"--chek"}, "unrecognized option '--chek'"},
      {{"NODE1", "--check", "--verbose"}, "unrecognized option '--verbose'"},
      {{"--chek=now"}, "unrecognized option '--chek=now'"},
      // No prefix stands for an option, even one that fits only one.
      {{"--che"}, "unrecognized option '--che'"},
      {{"--checks"}, "unrecognized option '--checks'"},
      {{"---check"}, "unrecognized option '---check'"},
      {{"--CHECK"}, "unrecognized option '--CHECK'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-hx"}, "invalid option -- 'x'"},
      {{"-H"}, "invalid option -- 'H'"},
      {{"-1"}, "invalid option -- '1'"},
      {{"--check=yes"}, "option '--check' doesn't allow an argument"},
      {{"--records"}, "option '--records' requires an argument"},
      {{"-n"}, "option requires an argument -- 'n'"},
      {{"-hn"}, "option requires an argument -- 'n'"},
      // The first fault is the one told.
      {{"-x", "--chek"}, "invalid option -- 'x'"},
      // Bytes that could move a terminal's cursor are shown, not sent.
      {{"--\x1b[2J"}, "unrecognized option '--\\x1B[2J'"},
      {{"-\xc3\xa9"}, "invalid option -- '\\xC3'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_command_line(c.arguments, kRules).fault, c.fault)
        << ::testing::PrintToString(c.arguments);
  }
}

// An argument of any length makes a fault line of a bounded one: its first
// 64 bytes, and "..." where more followed.
TEST(ReadCommandLine, AFaultShowsTheStartOfALongArgument) {
  // Exactly at the limit, so it must be shown whole; one byte more brings the "...".
  const std::string at_most(kLongestArgumentShown, 'a');
  // 65 ESC bytes, one over the limit: 64 are shown, each as four characters, which makes 256
  // between the quotes.
  const std::string escapes(kLongestArgumentShown + 1, '\x1b');
  std::string escapes_shown;
  for (std::size_t i = 0; i < kLongestArgumentShown; ++i) escapes_shown += "\\x1B";
  const struct {
    std::string argument;
    std::string shown;
  } cases[] = {
      {at_most, "'" + at_most + "'"},
      {at_most + "b", "'" + at_most + "'..."},
      {std::string(100'000, 'c'), "'" + std::string(kLongestArgumentShown, 'c') + "'..."},
      {escapes, "'" + escapes_shown + "'..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument.size());
    EXPECT_EQ(quoted_argument(c.argument), c.shown);
    EXPECT_EQ(extra_operand_fault(c.argument), "extra operand " + c.shown);
    // The two dashes count toward the 64 bytes, so the option shows two bytes fewer of the
    // argument than c.shown does. That is why only the start and the length of this fault are
    // checked.
    const std::string option = "--" + c.argument;
    // Holds a pointer into option, which must stay alive and unchanged until the fault has been
    // read.
    const std::vector<const char*> arguments = {option.c_str()};
    const std::string fault = read_command_line(arguments, kRules).fault;
    EXPECT_TRUE(fault.starts_with("unrecognized option '--")) << fault;
    // The bound is the fixed wording, 25 characters, plus 64 bytes at four characters each: 281.
    // The escapes come to 275, as their two dashes take one character each.
    EXPECT_LE(fault.size(),
              std::string("unrecognized option ''...").size() + 4 * kLongestArgumentShown);
  }
}

TEST(ReadCommandLine, AFaultReportPointsToTheHelp) {
  // Compared whole, so the line break between the two lines and the one at the end are checked
  // too.
  EXPECT_EQ(fault_report("quilmb", "unrecognized option '--chek'"),
            "quilmb: unrecognized option '--chek'\n"
            "Try 'quilmb --help' for more information.\n");
}

}  // namespace
}  // namespace quilmb::cli
