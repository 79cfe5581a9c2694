/*
 * Sorts a program's arguments into options, operands and at most one fault. A Reader walks the
 * arguments with a single index, which the option readers also advance when an option takes the
 * next argument as its value. The loop stops at the first fault, so a caller must look at the
 * fault before using the rest. The functions at the end word faults for standard error.
 */
#include "cli/command_line.h"

#include "rt/safe_text.h"

namespace quilmb::cli {

namespace {

const OptionRule* long_rule(std::string_view name, std::span<const OptionRule> rules) {
  for (const OptionRule& rule : rules) {
    if (rule.long_name == name) return &rule;
  }
  return nullptr;
}

const OptionRule* short_rule(char name, std::span<const OptionRule> rules) {
  for (const OptionRule& rule : rules) {
    // A rule without a short name holds '\0', which must not match a letter.
    if (rule.short_name != '\0' && rule.short_name == name) return &rule;
  }
  return nullptr;
}

class Reader {
 public:
  // Nothing is copied: the result points into both spans, so their data must outlive the
  // CommandLine.
  Reader(std::span<const char* const> arguments, std::span<const OptionRule> rules)
      : arguments_(arguments), rules_(rules) {}

  CommandLine read() {
    bool options_ended = false;
    while (next_ < arguments_.size() && line_.fault.empty()) {
      const std::string_view argument = arguments_[next_++];
      // The size is tested first, so "" and "-" become operands before argument[0] and argument[1]
      // are read.
      if (options_ended || argument.size() < 2 || argument[0] != '-') {
        line_.operands.push_back(argument);
      } else if (argument == "--") {
        options_ended = true;
      } else if (argument[1] == '-') {
        read_long(argument.substr(2));
      } else {
        read_short_cluster(argument.substr(1));
      }
    }
    // Moves the result out, so a Reader serves for one read only.
    return std::move(line_);
  }

 private:
  // "name" or "name=value", after the "--".
  void read_long(std::string_view text) {
    const std::size_t equals = text.find('=');
    // Without "=" equals is npos, and substr takes the whole text. Only the first "=" divides:
    // "records=a=b" has the value "a=b".
    const std::string_view name = text.substr(0, equals);
    const OptionRule* rule = long_rule(name, rules_);
    if (rule == nullptr) {
      line_.fault = "unrecognized option " + quoted_argument("--" + std::string(text));
    } else if (equals != std::string_view::npos) {
      if (rule->takes_value) {
        take(rule, text.substr(equals + 1));
      } else {
        line_.fault =
            "option " + quoted_argument("--" + std::string(name)) + " doesn't allow an argument";
      }
    } else if (rule->takes_value) {
      // The next argument is taken whatever it looks like: "--records -h" gives the value "-h",
      // and "--" taken so does not end the options.
      if (next_ < arguments_.size()) {
        take(rule, arguments_[next_++]);
      } else {
        line_.fault =
            "option " + quoted_argument("--" + std::string(name)) + " requires an argument";
      }
    } else {
      take(rule, {});
    }
  }

  // The letters after a single "-".
  void read_short_cluster(std::string_view letters) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const OptionRule* rule = short_rule(letters[i], rules_);
      if (rule == nullptr) {
        line_.fault = "invalid option -- " + quoted_argument(letters.substr(i, 1));
        return;
      }
      if (!rule->takes_value) {
        take(rule, {});
      } else if (i + 1 < letters.size()) {
        // The rest of the cluster is the value: "-hn5" gives h, then n with "5".
        take(rule, letters.substr(i + 1));
        return;
      } else if (next_ < arguments_.size()) {
        take(rule, arguments_[next_++]);
        return;
      } else {
        line_.fault = "option requires an argument -- " + quoted_argument(letters.substr(i, 1));
        return;
      }
    }
  }

  // The option of rule, one of rules_, with its value.
  void take(const OptionRule* rule, std::string_view value) {
    // The subtraction gives the row only because rule points into rules_.
    line_.options.push_back({rule, static_cast<std::size_t>(rule - rules_.data()), value});
  }

  std::span<const char* const> arguments_;
  std::span<const OptionRule> rules_;
  std::size_t next_ = 0;
  CommandLine line_;
};

}  // namespace

CommandLine read_command_line(std::span<const char* const> arguments,
                              std::span<const OptionRule> rules) {
  return Reader(arguments, rules).read();
}

std::string quoted_argument(std::string_view argument) {
  // The limit counts bytes before escaping, so 64 ESC bytes still come out as 256 characters.
  if (argument.size() <= kLongestArgumentShown) return "'" + rt::safe_text(argument) + "'";
  return "'" + rt::safe_text(argument.substr(0, kLongestArgumentShown)) + "'...";
}

std::string extra_operand_fault(std::string_view operand) {
  return "extra operand " + quoted_argument(operand);
}

std::string fault_report(std::string_view program, std::string_view fault) {
  std::string text(program);
  text += ": ";
  text += fault;
  text += "\nTry '";
  text += program;
  text += " --help' for more information.\n";
  return text;
}

}  // namespace quilmb::cli
