#include "cli/options.h"

#include <array>

namespace quilmb::cli {

namespace {

constexpr std::array<OptionRule, 5> kOptions = {{
    {"check", '\0', false},
    {"help", 'h', false},
    {"version", 'V', false},
    {"log", '\0', true},
    {"quiet", 'q', false},
}};
// What each of kOptions asks for; kRun for those that only shape the run.
constexpr std::array<Mode, kOptions.size()> kModes = {Mode::kCheck, Mode::kHelp, Mode::kVersion,
                                                      Mode::kRun, Mode::kRun};

Request misused(std::string_view fault) {
  Request request;
  request.mode = Mode::kMisused;
  request.complaint = fault_report("quilmb", fault);
  return request;
}

bool is(const GivenOption& given, std::string_view long_name) {
  return given.rule->long_name == long_name;
}

}  // namespace

std::span<const OptionRule> quilmb_options() { return kOptions; }

Request request_of(std::span<const char* const> arguments) {
  const CommandLine line = read_command_line(arguments, kOptions);
  if (!line.fault.empty()) return misused(line.fault);
  Request request;
  for (const GivenOption& given : line.options) {
    const Mode mode = kModes[static_cast<std::size_t>(given.rule - kOptions.data())];
    if (request.mode == Mode::kRun) request.mode = mode;
    if (is(given, "quiet")) request.quiet = true;
    if (is(given, "log")) {
      if (given.value.empty()) {
        return misused("option '--log' needs a file name");
      }
      request.log = given.value;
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
  return "Usage: quilmb [-q] [--log=FILE] [--check | --help | --version]\n"
         "Count a board's users by the days since their last call and write the\n"
         "ANSI and plain bulletins of those counts.\n"
         "\n"
         "Run it in the board's directory, where QUILMB.CFG is: its lines name the\n"
         "board, the directory of USERS.DAT and the bulletins' base name.\n"
         "\n"
         "      --check     read what a run reads, write nothing, and tell in words\n"
         "                  what the run would do; exit with the status the run\n"
         "                  would have\n"
         "      --log=FILE  append a line telling the run's outcome to FILE, a\n"
         "                  name in the board's directory (or a path), as the\n"
         "                  board's user; never a link of another user's, a FIFO,\n"
         "                  a device, nor a file the run reads or writes\n"
         "  -q, --quiet     show nothing when the run succeeds; when it fails, only\n"
         "                  the report line on standard output and the line that\n"
         "                  explains it on standard error\n"
         "  -h, --help      show this help and exit\n"
         "  -V, --version   show the version and exit\n"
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
