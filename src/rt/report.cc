#include "rt/report.h"

#include "rt/safe_text.h"

namespace quilmb::rt {

std::string report_line(const RunError& error) {
  std::string text(error_message(error.number()));
  text += " in module QUILMB10 at address ";
  text += place_text(error.place());
  return text;
}

std::string report_text(const RunError& error) { return "\r\n" + report_line(error) + "\r\n"; }

namespace {

// What the run was doing when it failed.
std::string action_of(const Place& place) {
  const bool bulletin = place.stage == Stage::kAnsiBulletin || place.stage == Stage::kPlainBulletin;
  // The detail is cut to four hex digits: FFFF is that number or a later one.
  const std::string number =
      place.detail == 0xFFFF ? "65535 or later" : std::to_string(place.detail);
  switch (place.operation) {
    case Operation::kOpen: return bulletin ? "cannot replace" : "cannot open";
    case Operation::kReadLine: return "cannot read line " + number;
    case Operation::kFileLength: return "cannot take the length";
    case Operation::kReadRecord: return "cannot read record " + number;
    case Operation::kDatePiece:
      return place.detail == 0 ? "cannot read today's date"
                               : "cannot read the date of record " + number;
    case Operation::kBuildRow: return "cannot lay out bulletin row " + number;
    case Operation::kWrite: return "cannot write";
    case Operation::kFlush: return "cannot flush";
    case Operation::kReplace: return "cannot replace";
    case Operation::kClose: return "cannot close";
    case Operation::kBecomeBoardUser: return "cannot become its owner";
    default: return "";
  }
}

}  // namespace

std::string explanation_text(const RunError& error) {
  std::string text = "quilmb: ";
  if (!error.file_name().empty()) {
    text += safe_text(error.file_name()) + ": ";
  }
  const std::string action = action_of(error.place());
  if (!action.empty()) {
    text += action;
    text += ": ";
  }
  text += error.reason().empty() ? std::string(error_message(error.number()))
                                 : safe_text(error.reason());
  return text + "\n";
}

}  // namespace quilmb::rt
