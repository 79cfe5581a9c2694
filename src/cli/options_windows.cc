// Windows has drive letters of its own: the run reads no environment.
#include "cli/options.h"

namespace quilmb::cli {

std::string_view environment_help() { return ""; }

// quilmb.exe may have been copied onto the PATH alone: the help names the zip
// its manual comes in.
std::string_view documentation_help() {
  return "See quilmb.txt, the manual in the zip that quilmb.exe comes in, for the\n"
         "configuration lines and every error number; README.txt beside it tells\n"
         "what differs on Windows.\n";
}

}  // namespace quilmb::cli
