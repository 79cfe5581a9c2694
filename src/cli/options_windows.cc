// Windows has drive letters of its own: the run reads no environment.
#include "cli/options.h"

namespace quilmb::cli {

std::string_view environment_help() { return ""; }

std::string_view documentation_help() {
  return "See README.txt beside quilmb.exe for the configuration lines and every\n"
         "error number.\n";
}

}  // namespace quilmb::cli
