/*
 * Supplies the parts of the usage that help_text() takes from the platform, as views of string
 * literals, which last as long as the program.
 */
#include "cli/options.h"

namespace quilmb::cli {

std::string_view environment_help() {
  return "Environment:\n"
         "  QUILMB_DRIVE_C=DIR  a DOS name on drive C: (any letter A to Z) names a\n"
         "                      file below the Linux directory DIR\n"
         "\n";
}

std::string_view documentation_help() {
  return "See quilmb(1) for the configuration lines and every error number.\n";
}

}  // namespace quilmb::cli
