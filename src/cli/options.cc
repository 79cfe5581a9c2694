#include "cli/options.h"

#include <array>

namespace quilmb::cli {

namespace {

constexpr std::array<OptionRule, 3> kModeOptions = {{
    {"check", '\0', false},
    {"help", 'h', false},
    {"version", 'V', false},
}};
// What each of kModeOptions asks for.
constexpr std::array<Mode, kModeOptions.size()> kModes = {Mode::kCheck, Mode::kHelp,
                                                          Mode::kVersion};

// The options that say where the board is, each with the field it sets.
struct BoardOption {
  OptionRule rule;
  std::string BoardPlace::*field;
};
const std::array<BoardOption, 3> kBoardOptions = {{
    {{"directory", 'C', true}, &BoardPlace::directory},
    {{"trust-group", '\0', true}, &BoardPlace::trust_group},
    {{"user", '\0', true}, &BoardPlace::user},
}};

// The options that shape what the run shows and keeps: --log and --quiet.
constexpr std::array<OptionRule, 2> kRunOptions = {{
    {"log", '\0', true},
    {"quiet", 'q', false},
}};

constexpr std::size_t kOptionCount =
    kModeOptions.size() + kBoardOptions.size() + kRunOptions.size();

// Every option, the modes first, then the board's, then the run's.
const std::array<OptionRule, kOptionCount> kOptions = [] {
  std::array<OptionRule, kOptionCount> all{};
  std::size_t at = 0;
  for (const OptionRule& rule : kModeOptions) all[at++] = rule;
  for (const BoardOption& option : kBoardOptions) all[at++] = option.rule;
  for (const OptionRule& rule : kRunOptions) all[at++] = rule;
  return all;
}();

Request misused(std::string_view fault) {
  Request request;
  request.mode = Mode::kMisused;
  request.complaint = fault_report("quilmb", fault);
  return request;
}

}  // namespace

std::span<const OptionRule> quilmb_options() { return kOptions; }

Request request_of(std::span<const char* const> arguments) {
  const CommandLine line = read_command_line(arguments, kOptions);
  if (!line.fault.empty()) return misused(line.fault);
  Request request;
  bool mode_given = false;
  for (const GivenOption& given : line.options) {
    const auto index = static_cast<std::size_t>(given.rule - kOptions.data());
    if (given.rule->long_name == "quiet") {
      request.quiet = true;
    } else if (given.rule->long_name == "log") {
      if (given.value.empty()) return misused("option '--log' needs a file name");
      request.log = given.value;
    } else if (index >= kModes.size()) {
      request.board.*kBoardOptions[index - kModes.size()].field = std::string(given.value);
    } else if (!mode_given) {
      request.mode = kModes[index];
      mode_given = true;
    }
  }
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
         "Arguments that are not options, such as a node number that a board's\n"
         "event passes, are ignored, and so is every argument after \"--\". Any\n"
         "other option ends quilmb with status 2 before it reads or writes a file.\n"
         "\n" +
         std::string(environment_help()) +
         "Exit status: 0 when both bulletins are written; 2 for an option it does\n"
         "not know; else the error number of the report (53 File not found,\n"
         "75 Path/File access error, ...). A failure also says on standard error,\n"
         "in one line, its cause and what to do (on a terminal, once the screen\n"
         "is given back).\n"
         "\n" +
         std::string(documentation_help());
}

}  // namespace quilmb::cli
