/*
 * Turns a RunError into two texts: a fixed report line built from its number and place, and an
 * explanation built from a table row. For the explanation, the error first picks an Explanation,
 * that value picks a row, and the row's line is then filled with named values. Two lists supply
 * those values: one holds text ready to print, the other raw bytes that are made safe or quoted as
 * they go in. Warnings take the same path with a file name and no error. Nothing here keeps state
 * between calls.
 */
#include "rt/report.h"

#include <optional>

#include "rt/command_argument.h"
#include "rt/safe_text.h"

namespace quilmb::rt {

namespace {

// No row may carry kNone: row_of would find it before falling back to kPlainRow, and failures
// without an explanation would get that row's line.
constexpr ExplanationRow kRows[] = {
#include "rt/explanation_rows.inc"
};

// A failure of no row of the table says what the system said.
constexpr ExplanationRow kPlainRow = {Explanation::kNone, "", "", "{what}{reason}",
                                      CommandShell::kPosix};

// An empty stage equals neither value, so an error without a stage counts as no bulletin: it reads
// "cannot open", and an access error on it becomes kReadRefused.
bool is_bulletin(std::optional<Stage> stage) {
  return stage == Stage::kAnsiBulletin || stage == Stage::kPlainBulletin;
}

// The detail is cut to four hex digits: FFFF is that number or a later one.
std::string detail_text(const Place& place) {
  return place.detail == 0xFFFF ? "65535 or later" : std::to_string(place.detail);
}

// What the run could not do.
std::string action_of(const RunError& error) {
  // An operation without words here gives an empty action, which explanation_text drops together
  // with its colon: a division by zero in kClassShare with no file name reads "quilmb: Division by
  // zero".
  const Place& place = error.place();
  const std::string number = detail_text(place);
  switch (place.operation) {
    case Operation::kOpen:
      if (!is_bulletin(place.stage)) return "cannot open";
      // Replace only where the bulletin is known to be there.
      if (!error.file_exists().has_value()) return "cannot create or replace";
      return *error.file_exists() ? "cannot replace" : "cannot create";
    case Operation::kReadLine: return "cannot read line " + number;
    case Operation::kFileLength: return "cannot take the length";
    case Operation::kReadRecord: return "cannot read record " + number;
    case Operation::kDatePiece:
      return place.detail == 0 ? "cannot read today's date"
                               : "cannot read the date of record " + number;
    case Operation::kBuildRow: return "cannot lay out bulletin row " + number;
    case Operation::kWrite: return "cannot write";
    case Operation::kFlush: return "cannot flush";
    case Operation::kReplace: return "cannot put the new bulletin in place";
    case Operation::kClose: return "cannot close";
    case Operation::kBecomeBoardUser: return "cannot become its owner";
    case Operation::kEnterBoard: return "cannot enter";
    default: return "";
  }
}

// The line of QUILMB.CFG that names the file of a stage.
std::string naming_line(std::optional<Stage> stage) {
  if (stage == Stage::kScan) return "3";
  return is_bulletin(stage) ? "4" : "";
}

// The first match wins, and the reference stays valid because both the table and the fallback row
// have static lifetime.
const ExplanationRow& row_of(Explanation explanation) {
  for (const ExplanationRow& row : kRows) {
    if (row.explanation == explanation) return row;
  }
  return kPlainRow;
}

// The value of a {name} of a line: shown already, as it stands; else of the
// bytes found, shown safely, or as a word of the row's commands for {arg:name}.
std::optional<std::string> value_of(std::string_view name, CommandShell shell, const Facts& shown,
                                    const Facts& found) {
  constexpr std::string_view kArgument = "arg:";
  for (const Fact& value : shown) {
    if (value.name == name) return value.value;
  }
  // The ready values were compared with the whole name, prefix included, so {arg:what} never
  // matches one of them; only raw values can become command words.
  const bool argument = name.starts_with(kArgument);
  if (argument) name.remove_prefix(kArgument.size());
  for (const Fact& value : found) {
    if (value.name == name) {
      return argument ? command_argument(value.value, shell) : safe_text(value.value);
    }
  }
  return std::nullopt;
}

// The row's line with each {name} that the values name replaced by its value.
std::string filled_in(const ExplanationRow& row, const Facts& shown, const Facts& found) {
  std::string_view line = row.line;
  std::string text = "quilmb: ";
  while (!line.empty()) {
    const std::size_t open = line.find('{');
    const std::size_t close = line.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    text += line.substr(0, open);
    const std::optional<std::string> value =
        value_of(line.substr(open + 1, close - open - 1), row.shell, shown, found);
    // An unknown name keeps its braces. Values go straight to the output and are never scanned
    // again, so a directory called "{n}" prints as those three bytes. An opening brace without a
    // closing one ends the loop, and the rest of the line is copied as it is.
    text += value ? *value : std::string(line.substr(open, close - open + 1));
    line.remove_prefix(close + 1);
  }
  text += line;
  return text + "\n";
}

}  // namespace

std::span<const ExplanationRow> explanation_rows() { return kRows; }

std::string report_line(const RunError& error) {
  std::string text(error_message(error.number()));
  text += " in module QUILMB10 at address ";
  text += place_text(error.place());
  return text;
}

std::string report_text(const RunError& error) { return "\r\n" + report_line(error) + "\r\n"; }

Explanation explanation_of(const RunError& error) {
  // The order decides: the site's own choice comes first, then the operations that settle the
  // cause whatever the number, then the number. A file not found while opening gives
  // kConfigMissing at stage kConfig, kUsersMissing at kScan and kNone elsewhere.
  if (error.explanation() != Explanation::kNone) return error.explanation();
  const Place& place = error.place();
  if (place.operation == Operation::kDatePiece && place.detail == 0) {
    return Explanation::kClockUnreadable;
  }
  if (place.operation == Operation::kBecomeBoardUser) return Explanation::kIdentityRefused;
  if (place.operation == Operation::kEnterBoard) return Explanation::kBoardUnreachable;
  switch (error.number()) {
    case kIllegalFunctionCall:
      return place.operation == Operation::kReadLine ? Explanation::kConfigLineTooLong
                                                     : Explanation::kNone;
    case kOutOfStringSpace: return Explanation::kOutOfMemory;
    case kFileNotFound:
      return place.stage == Stage::kConfig ? Explanation::kConfigMissing
             : place.stage == Stage::kScan ? Explanation::kUsersMissing
                                           : Explanation::kNone;
    case kDeviceIoError: return Explanation::kDeviceFailure;
    case kDiskFull: return Explanation::kDiskFull;
    case kInputPastEndOfFile: return Explanation::kConfigShort;
    case kBadFileName: return Explanation::kNameRefused;
    case kTooManyFiles: return Explanation::kTooManyFiles;
    case kDeviceUnavailable: return Explanation::kDeviceUnavailable;
    case kPermissionDenied: return Explanation::kFileBusy;
    case kDiskNotReady: return Explanation::kNoMedium;
    case kDiskMediaError: return Explanation::kWrongMedium;
    case kPathFileAccessError:
      return is_bulletin(place.stage) ? Explanation::kWriteRefused : Explanation::kReadRefused;
    case kPathNotFound: return Explanation::kPathRefused;
    default: return Explanation::kNone;
  }
}

std::string explanation_text(const RunError& error) {
  const std::string action = action_of(error);
  const std::string reason =
      error.reason().empty() ? std::string(error_message(error.number())) : error.reason();
  std::string what;
  // The name is made safe here because "what" goes in as ready text; the same name under "file"
  // stays raw, so that {arg:file} can quote the real bytes.
  if (!error.file_name().empty()) what += safe_text(error.file_name()) + ": ";
  if (!action.empty()) what += action + ": ";
  const Facts shown = {{"what", what},
                       {"action", action},
                       {"n", detail_text(error.place())},
                       {"cfgline", naming_line(error.place().stage)}};
  Facts found = {{"file", error.file_name()}, {"reason", reason}};
  // The site's facts come after "file" and "reason", and the first match wins, so a fact with
  // either name cannot replace the error's own value.
  found.insert(found.end(), error.facts().begin(), error.facts().end());
  return filled_in(row_of(explanation_of(error)), shown, found);
}

std::string warning_text(Explanation warning, std::string_view file) {
  // With no ready values, a warning's line can use {file} and {arg:file}; {what}, {action}, {n} or
  // {cfgline} would print with their braces.
  return filled_in(row_of(warning), {}, {{"file", std::string(file)}});
}

}  // namespace quilmb::rt
