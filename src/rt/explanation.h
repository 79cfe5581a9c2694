// The rows of the explanation table, man/explanations.tsv: the line on
// standard error that says why a run failed and what to do, or warns of what
// it wrote. The build makes the rows from that file, beside the manual page
// whose DIAGNOSTICS it makes from the same file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rt/command_argument.h"

namespace quilmb::rt {

enum class Explanation : std::uint8_t {
  kNone,  // no row chosen where the failure was met: the rules of report.h choose
#include "rt/explanation_ids.inc"
};

struct ExplanationRow {
  Explanation explanation;
  std::string_view name;   // as the table names it
  std::string_view exits;  // the exit statuses it comes with, separated by blanks
  std::string_view line;   // after "quilmb: ", with {name} for what the run fills in
  CommandShell shell;      // whose commands the line suggests, for its {arg:name}
};

// Every row, in the table's order.
std::span<const ExplanationRow> explanation_rows();

// What a failure site found that its row's line names: {name} in the line is
// the value.
struct Fact {
  std::string name;
  std::string value;
};
using Facts = std::vector<Fact>;

}  // namespace quilmb::rt
