// A command line read by the conventions of GNU programs: "--name" and
// "--name=value" long options, "-x" short ones that may be clustered ("-hV")
// and take a value joined ("-n5") or as the next argument, "--" ending the
// options, and every other argument ("-" alone included) an operand, wherever
// it stands. Long options are taken by their whole name only: no prefix of one
// stands for it, so that an option added later cannot change what a shortened
// one meant.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilmb::cli {

struct OptionRule {
  std::string_view long_name;  // without the "--"
  char short_name = '\0';      // '\0' for none
  bool takes_value = false;
};

struct GivenOption {
  const OptionRule* rule;
  std::size_t index;       // of rule among the rules given, for a table of their actions
  std::string_view value;  // empty for an option that takes none
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string_view> operands;
  // What is wrong with the arguments, as GNU programs word it ("unrecognized
  // option '--chek'"), the argument quoted as quoted_argument quotes it;
  // empty when nothing is. Options and operands after the first fault are
  // not read.
  std::string fault;
};

// The arguments exclude the program name; the views point into them.
CommandLine read_command_line(std::span<const char* const> arguments,
                              std::span<const OptionRule> rules);

// An argument as a fault shows it: in single quotes, bytes outside printable
// ASCII as \xNN, and only its first kLongestArgumentShown bytes, "..." after
// the quote telling that more followed. A board's event or a cron line may
// pass anything, and the line stays short enough for a mail or a log.
inline constexpr std::size_t kLongestArgumentShown = 64;
std::string quoted_argument(std::string_view argument);

// The fault of an operand where a program takes none, or no more:
// "extra operand 'NODE1'".
std::string extra_operand_fault(std::string_view operand);

// The two lines for standard error after a fault:
// "PROGRAM: FAULT" and "Try 'PROGRAM --help' for more information."
std::string fault_report(std::string_view program, std::string_view fault);

// The exit status of a command line at fault, as GNU programs have it.
inline constexpr int kUsageStatus = 2;

}  // namespace quilmb::cli
