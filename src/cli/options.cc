#include "cli/options.h"

#include <array>
#include <optional>

namespace quilmb::cli {

namespace {

// What an option does to the request, given its value: the fault when the
// value will not do, else nothing.
using Action = std::optional<std::string> (*)(Request& request, std::string_view value);

struct Option {
  OptionRule rule;
  Action take;
};

// The first of --check, --help and --version decides.
template <Mode mode>
std::optional<std::string> choose(Request& request, std::string_view) {
  if (request.mode == Mode::kRun) request.mode = mode;
  return std::nullopt;
}

// The value of an option that names a file, a directory, a group or a user,
// into field. An empty one (an unset variable in a cron line) names nothing:
// it is refused with fault, never taken for the current directory, for no
// log, or for no user or group to hold root's run to.
std::optional<std::string> name_into(std::string& field, std::string_view value,
                                     std::string_view fault) {
  if (value.empty()) return std::string(fault);
  field = value;
  return std::nullopt;
}

// Every option with what it does: the modes, the board's place, then what
// the run shows and keeps.
constexpr std::array<Option, 8> kOptions = {{
    {{"check", '\0', false}, choose<Mode::kCheck>},
    {{"help", 'h', false}, choose<Mode::kHelp>},
    {{"version", 'V', false}, choose<Mode::kVersion>},
    {{"directory", 'C', true},
     [](Request& request, std::string_view value) {
       return name_into(request.board.directory, value,
                        "option '--directory' needs a directory name");
     }},
    {{"trust-group", '\0', true},
     [](Request& request, std::string_view value) {
       return name_into(request.board.trust_group, value,
                        "option '--trust-group' needs a group name");
     }},
    {{"user", '\0', true},
     [](Request& request, std::string_view value) {
       return name_into(request.board.user, value, "option '--user' needs a user name");
     }},
    {{"log", '\0', true},
     [](Request& request, std::string_view value) {
       return name_into(request.log, value, "option '--log' needs a file name");
     }},
    {{"quiet", 'q', false},
     [](Request& request, std::string_view) -> std::optional<std::string> {
       request.quiet = true;
       return std::nullopt;
     }},
}};

// The rules of kOptions, in its order, for the reader.
constexpr std::array<OptionRule, kOptions.size()> kRules = [] {
  std::array<OptionRule, kOptions.size()> rules{};
  for (std::size_t i = 0; i < kOptions.size(); ++i) rules[i] = kOptions[i].rule;
  return rules;
}();

Request misused(std::string_view fault) {
  Request request;
  request.mode = Mode::kMisused;
  request.complaint = fault_report("quilmb", fault);
  return request;
}

}  // namespace

std::span<const OptionRule> quilmb_options() { return kRules; }

Request request_of(std::span<const char* const> arguments) {
  const CommandLine line = read_command_line(arguments, kRules);
  if (!line.fault.empty()) return misused(line.fault);
  Request request;
  for (const GivenOption& given : line.options) {
    if (auto fault = kOptions[given.index].take(request, given.value)) return misused(*fault);
  }
  // --help and --version answer whatever else is there, as GNU programs do;
  // a run takes no operand.
  const bool runs = request.mode == Mode::kRun || request.mode == Mode::kCheck;
  if (runs && !line.operands.empty()) return misused(extra_operand_fault(line.operands.front()));
  return request;
}

std::string version_text(std::string_view version) {
  std::string text = "quilmb ";
  text += version;
  text +=
      "\n"
      "Copyright (C) 2026 The quilmb developers\n"
      "License MIT (Expat): free to use, change and share; there is NO WARRANTY.\n";
  return text;
}

std::string help_text() {
  return "Usage: quilmb [-q] [--log=FILE] [-C DIR] [--trust-group=GROUP]\n"
         "              [--user=NAME] [--check | --help | --version]\n"
         "Count a board's users by the days since their last call and write the\n"
         "ANSI and plain bulletins of those counts.\n"
         "\n"
         "Run it in the board's directory, where QUILMB.CFG is, or name that\n"
         "directory with -C: its lines name the board, the directory of USERS.DAT\n"
         "and the bulletins' base name.\n"
         "\n"
         "  -C, --directory=DIR      the board's directory, a path of this system\n"
         "      --trust-group=GROUP  root's run: GROUP may write the board\n"
         "      --user=NAME          root's run: the board must be NAME's, and the\n"
         "                           run becomes NAME\n"
         "      --check              read what a run reads, write nothing, and tell\n"
         "                           in words what the run would do; exit with the\n"
         "                           status the run would have\n"
         "      --log=FILE           append a line telling the run's outcome to\n"
         "                           FILE, in the board's directory (or a path), as\n"
         "                           the board's user; never a link of another\n"
         "                           user's, a FIFO, a device, nor a file the run\n"
         "                           reads or writes\n"
         "  -q, --quiet              show nothing when the run succeeds; when it\n"
         "                           fails, only the report line on standard output\n"
         "                           and the line that explains it on standard error\n"
         "  -h, --help               show this help and exit\n"
         "  -V, --version            show the version and exit\n"
         "\n"
         "An option quilmb does not know, and an argument that is no option (a\n"
         "node number that a board's event passes, or any argument after \"--\"),\n"
         "end quilmb with status 2 before it reads or writes a file.\n"
         "\n" +
         std::string(environment_help()) +
         "Exit status: 0 when both bulletins are written; 2 for a command line it\n"
         "cannot take; else the error number of the report (53 File not found,\n"
         "75 Path/File access error, ...). A failure also says on standard error,\n"
         "in one line, its cause and what to do (on a terminal, once the screen\n"
         "is given back).\n"
         "\n" +
         std::string(documentation_help());
}

}  // namespace quilmb::cli
