#include "app/termination.h"

#include "rt/report.h"
#include "rt/safe_text.h"
#include "system/fd_output.h"
#include "system/journal.h"
#include "system/standard_streams.h"
#include "system/terminal.h"

namespace quilmb::app {

namespace {

// A fixed busy count before the key wait, as the board expects.
void pause_briefly() {
  // volatile makes the compiler keep all 200,000 stores; without it the loop could be dropped, and
  // the pause with it.
  [[maybe_unused]] volatile int step_taken = 0;
  for (int step = 0; step < 200 * 1000; ++step) step_taken = step;
}

void write_to_standard_error(const std::string& lines) {
  if (lines.empty()) return;
  system::FdOutput standard_error(system::kStandardError);
  standard_error.write(rt::bounded_lines(lines));
}

// The journal reads a priority from the start of a line, and of each piece
// of a line it splits beyond its LineMax: a < before a digit inside the
// text shows as \x3C, as every byte a name shows escaped, so that no piece
// of any length can start with one. (Breaking the pair with a blank would
// show a name as it is not.)
std::string without_priorities(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool digit_next = at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9';
    shown += text[at] == '<' && digit_next ? std::string("\\x3C") : std::string(1, text[at]);
  }
  return shown;
}

constexpr std::string_view kErrorPriority = "<3>";
constexpr std::string_view kWarningPriority = "<4>";
constexpr std::string_view kInfoPriority = "<6>";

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
    std::string text;
    if (!board_user.empty() && line.starts_with(kProgram)) {
      text += kProgram;
      text += "as ";
      text += rt::safe_text(board_user);
      text += ": ";
      line.remove_prefix(kProgram.size());
    }
    text += line;
    journal += rt::bounded_lines(std::string(priority) + without_priorities(text));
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

void inform_the_journal(const ReportEnd& end, const std::string& lines,
                        std::string_view board_user) {
  if (end.lines == StandardErrorLines::kToTheJournal) said(end, lines, kInfoPriority, board_user);
}

}  // namespace quilmb::app
