#include "app/termination.h"

#include "rt/report.h"
#include "system/fd_output.h"
#include "system/journal.h"
#include "system/standard_streams.h"
#include "system/terminal.h"

namespace quilmb::app {

namespace {

// A fixed busy count before the key wait, as the board expects.
void pause_briefly() {
  [[maybe_unused]] volatile int step_taken = 0;
  for (int step = 0; step < 200 * 1000; ++step) step_taken = step;
}

void write_to_standard_error(const std::string& lines) {
  if (lines.empty()) return;
  system::FdOutput standard_error(system::kStandardError);
  standard_error.write(lines);
}

constexpr std::string_view kErrorPriority = "<3>";
constexpr std::string_view kWarningPriority = "<4>";

// Writes the lines now, or returns them to be held back.
std::string said(const ReportEnd& end, const std::string& lines, std::string_view priority,
                 std::string_view board_user) {
  switch (end.lines) {
    case StandardErrorLines::kAtOnce: write_to_standard_error(lines); return "";
    case StandardErrorLines::kToTheJournal:
      write_to_standard_error(journal_lines(lines, priority, board_user));
      return "";
    case StandardErrorLines::kAtTheEnd: return lines;
    case StandardErrorLines::kNone: return "";
  }
  return "";
}

}  // namespace

StandardErrorLines standard_error_lines() {
  if (!system::is_open(system::kStandardError)) return StandardErrorLines::kNone;
  if (system::is_journal_stream(system::kStandardError)) return StandardErrorLines::kToTheJournal;
  return system::is_terminal(system::kStandardError) ? StandardErrorLines::kAtTheEnd
                                                     : StandardErrorLines::kAtOnce;
}

std::string journal_lines(std::string_view lines, std::string_view priority,
                          std::string_view board_user) {
  constexpr std::string_view kProgram = "quilmb: ";
  std::string journal;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end == std::string_view::npos ? lines.size() : end + 1);
    lines.remove_prefix(line.size());
    journal += priority;
    if (!board_user.empty() && line.starts_with(kProgram)) {
      journal += kProgram;
      journal += "as ";
      journal += board_user;
      journal += ": ";
      line.remove_prefix(kProgram.size());
    }
    journal += line;
  }
  return journal;
}

std::string stop_with_error(rt::Console& console, const rt::RunError& error, const ReportEnd& end,
                            std::string_view board_user) {
  console.write_stdout(end.quiet ? rt::report_line(error) + "\n" : rt::report_text(error));
  console.flush();
  std::string held = said(end, rt::explanation_text(error), kErrorPriority, board_user);
  if (end.wait_for_key) {
    console.write_stdout("\r\nHit any key to return to system");
    console.flush();
    pause_briefly();
    end.wait_for_key();
    console.write_stdout("\r\n");
  }
  console.flush();
  return held;
}

std::string normal_end(rt::Console& console, const std::string& warnings, const ReportEnd& end,
                       std::string_view board_user) {
  console.flush();
  return said(end, warnings, kWarningPriority, board_user);
}

void write_held_lines(const RunEnd& end) { write_to_standard_error(end.held_lines); }

void warn_after_the_end(const ReportEnd& end, const std::string& lines,
                        std::string_view board_user) {
  ReportEnd at_once = end;
  if (at_once.lines == StandardErrorLines::kAtTheEnd) at_once.lines = StandardErrorLines::kAtOnce;
  said(at_once, lines, kWarningPriority, board_user);
}

}  // namespace quilmb::app
