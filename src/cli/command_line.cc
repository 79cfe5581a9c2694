#include "cli/command_line.h"

#include "rt/safe_text.h"

namespace quilmb::cli {

namespace {

std::string quoted(std::string_view text) { return "'" + rt::safe_text(text) + "'"; }

const OptionSpec* long_spec(std::string_view name, std::span<const OptionSpec> specs) {
  for (const OptionSpec& spec : specs) {
    if (spec.long_name == name) return &spec;
  }
  return nullptr;
}

const OptionSpec* short_spec(char name, std::span<const OptionSpec> specs) {
  for (const OptionSpec& spec : specs) {
    if (spec.short_name != '\0' && spec.short_name == name) return &spec;
  }
  return nullptr;
}

class Reader {
 public:
  Reader(std::span<const char* const> arguments, std::span<const OptionSpec> specs)
      : arguments_(arguments), specs_(specs) {}

  CommandLine read() {
    bool options_ended = false;
    while (next_ < arguments_.size() && line_.fault.empty()) {
      const std::string_view argument = arguments_[next_++];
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
    return std::move(line_);
  }

 private:
  // "name" or "name=value", after the "--".
  void read_long(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const OptionSpec* spec = long_spec(name, specs_);
    if (spec == nullptr) {
      line_.fault = "unrecognized option " + quoted("--" + std::string(text));
    } else if (equals != std::string_view::npos) {
      if (spec->takes_value) {
        line_.options.push_back({spec, text.substr(equals + 1)});
      } else {
        line_.fault = "option " + quoted("--" + std::string(name)) + " doesn't allow an argument";
      }
    } else if (spec->takes_value) {
      if (next_ < arguments_.size()) {
        line_.options.push_back({spec, arguments_[next_++]});
      } else {
        line_.fault = "option " + quoted("--" + std::string(name)) + " requires an argument";
      }
    } else {
      line_.options.push_back({spec, {}});
    }
  }

  // The letters after a single "-".
  void read_short_cluster(std::string_view letters) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const OptionSpec* spec = short_spec(letters[i], specs_);
      if (spec == nullptr) {
        line_.fault = "invalid option -- " + quoted(letters.substr(i, 1));
        return;
      }
      if (!spec->takes_value) {
        line_.options.push_back({spec, {}});
      } else if (i + 1 < letters.size()) {
        line_.options.push_back({spec, letters.substr(i + 1)});
        return;
      } else if (next_ < arguments_.size()) {
        line_.options.push_back({spec, arguments_[next_++]});
        return;
      } else {
        line_.fault = "option requires an argument -- " + quoted(letters.substr(i, 1));
        return;
      }
    }
  }

  std::span<const char* const> arguments_;
  std::span<const OptionSpec> specs_;
  std::size_t next_ = 0;
  CommandLine line_;
};

}  // namespace

CommandLine read_command_line(std::span<const char* const> arguments,
                              std::span<const OptionSpec> specs) {
  return Reader(arguments, specs).read();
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
