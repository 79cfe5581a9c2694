// What the command line asks for. Arguments other than the three options are
// ignored: a board's event may pass arguments of its own.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quilmb::cli {

enum class Mode { kRun, kVersion, kHelp, kCheck };

// The first of --version, --help and --check among the arguments (program
// name excluded); kRun when none is there.
Mode mode_of(std::span<const char* const> arguments);

// "quilmb VERSION", the copyright and the licence line.
std::string version_text(std::string_view version);

// The usage: what a run does, where, the options, the environment and the
// exit status.
std::string help_text();

// The platform's parts of the usage: the environment it reads (empty when
// none) and where the documentation is.
std::string_view environment_help();
std::string_view documentation_help();

}  // namespace quilmb::cli
