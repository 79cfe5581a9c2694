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
  std::string_view value;  // empty for an option that takes none
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string_view> operands;
  // What is wrong with the arguments, as GNU programs word it ("unrecognized
  // option '--chek'"), bytes outside printable ASCII as \xNN; empty when
  // nothing is. Options and operands after the first fault are not read.
  std::string fault;
};

// The arguments exclude the program name; the views point into them.
CommandLine read_command_line(std::span<const char* const> arguments,
                              std::span<const OptionRule> rules);

// The two lines for standard error after a fault:
// "PROGRAM: FAULT" and "Try 'PROGRAM --help' for more information."
std::string fault_report(std::string_view program, std::string_view fault);

// The exit status of a command line at fault, as GNU programs have it.
inline constexpr int kUsageStatus = 2;

}  // namespace quilmb::cli
