#include "cli/options.h"

namespace quilmb::cli {

Mode mode_of(std::span<const char* const> arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == "--version") return Mode::kVersion;
    if (argument == "--help") return Mode::kHelp;
    if (argument == "--check") return Mode::kCheck;
  }
  return Mode::kRun;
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
  return "Usage: quilmb [--check | --help | --version]\n"
         "Count a board's users by the days since their last call and write the\n"
         "ANSI and plain bulletins of those counts.\n"
         "\n"
         "Run it in the board's directory, where QUILMB.CFG is: its lines name the\n"
         "board, the directory of USERS.DAT and the bulletins' base name.\n"
         "Other arguments are ignored.\n"
         "\n"
         "  --check    read what a run reads, write nothing, and tell in words what\n"
         "             the run would do; exit with the status the run would have\n"
         "  --help     show this help and exit\n"
         "  --version  show the version and exit\n"
         "\n" +
         std::string(environment_help()) +
         "Exit status: 0 when both bulletins are written; else the error number of\n"
         "the report (53 File not found, 75 Path/File access error, ...). When\n"
         "standard error is not a terminal, a failure also writes there the file\n"
         "and the system's reason.\n"
         "\n" +
         std::string(documentation_help());
}

}  // namespace quilmb::cli
