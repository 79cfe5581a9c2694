/*
 * Checks read_command_line() against tables of argument lists, with a small rule set of its own
 * instead of quilmb's. One table holds lists that must read without a fault, compared through
 * shown() as flat strings; the other holds lists that must fail, compared by the wording of the
 * fault. A last test fixes the two lines of fault_report().
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace quilmb::cli {
namespace {

// One flag with a long name alone, one with both names, and one option that takes a value, so that
// each branch of the reader can be reached.
constexpr std::array<OptionRule, 3> kRules = {{
    {"check", '\0', false},
    {"help", 'h', false},
    {"records", 'n', true},
}};

// The options read, as "name" or "name=value", then the operands.
std::vector<std::string> shown(const CommandLine& line) {
  // Options come before operands here, wherever they stood: "NODE1 --help /srv/bbs" shows as help,
  // [NODE1], [/srv/bbs]. The brackets keep an operand apart from an option of the same text.
  std::vector<std::string> items;
  for (const GivenOption& option : line.options) {
    std::string item(option.rule->long_name);
    if (option.rule->takes_value) item += "=" + std::string(option.value);
    items.push_back(item);
  }
  for (const std::string_view operand : line.operands)
    items.push_back("[" + std::string(operand) + "]");
  return items;
}

// The cases cover values joined and separate, an empty value after '=', values that look like
// options ("-h", "--"), and a second "--", which is an operand because the first has already ended
// the options.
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
    EXPECT_EQ(shown(line), c.expected) << ::testing::PrintToString(c.arguments);
  }
}

// An unknown long option is quoted with its "=value", but a known flag given a value is quoted by
// name alone. "---check" fails because the name left after two dashes is "-check". Clusters are
// read byte by byte, so a two-byte letter is reported by its first byte, \xC3.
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
    // Compares the fault alone; options read before it, such as the h of "-hx", are not looked at.
    EXPECT_EQ(read_command_line(c.arguments, kRules).fault, c.fault)
        << ::testing::PrintToString(c.arguments);
  }
}

TEST(ReadCommandLine, AFaultReportPointsToTheHelp) {
  EXPECT_EQ(fault_report("quilmb", "unrecognized option '--chek'"),
            "quilmb: unrecognized option '--chek'\n"
            "Try 'quilmb --help' for more information.\n");
}

}  // namespace
}  // namespace quilmb::cli
