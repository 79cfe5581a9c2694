#include "app/run_log.h"

#include <new>

#include "rt/report.h"
#include "rt/safe_text.h"
#include "system/clock.h"
#include "system/log_file.h"

namespace quilmb::app {

namespace {

constexpr std::string_view kProgram = "quilmb: ";

// The explanation without its "quilmb: " and its LF.
std::string cause_of(const rt::RunError& error) {
  std::string cause = rt::explanation_text(error);
  if (cause.starts_with(kProgram)) cause.erase(0, kProgram.size());
  while (!cause.empty() && cause.back() == '\n') cause.pop_back();
  return cause;
}

std::string outcome_of(const RunEnd& end) {
  if (end.error) {
    return rt::report_line(*end.error) + ", exit " + std::to_string(end.exit_code) + "; " +
           cause_of(*end.error);
  }
  std::string outcome = std::to_string(end.facts.users_counted.value_or(0)) + " users counted";
  // "A and B created", or "A created and B replaced".
  const auto& bulletins = end.facts.bulletins;
  for (std::size_t i = 0; i < bulletins.size(); ++i) {
    outcome += i == 0 ? "; " : " and ";
    outcome += rt::safe_text(bulletins[i].name);
    const system::Placed placed = bulletins[i].placed;
    if (i + 1 == bulletins.size() || bulletins[i + 1].placed != placed) {
      outcome += placed == system::Placed::kCreated ? " created" : " replaced";
    }
  }
  return outcome;
}

}  // namespace

std::string log_line(std::string_view local_time, std::string_view version, const RunEnd& end) {
  std::string line(local_time);
  line += " quilmb ";
  line += version;
  if (!end.facts.board_user.empty()) line += " as " + rt::safe_text(end.facts.board_user);
  return line + ": " + outcome_of(end) + "\n";
}

void log_run(std::string_view log_name, std::string_view version, const RunEnd& end,
             const ReportEnd& report_end) {
  const std::string shown = std::string(kProgram) + rt::safe_text(log_name) + ": ";
  if (!end.facts.identity_settled) {
    warn_after_the_end(report_end,
                       shown + "nothing logged: the run ended before it " +
                           (end.facts.may_become_board_user ? "became the board's user"
                                                            : "reached the board") +
                           "\n",
                       end.facts);
    return;
  }
  try {
    system::append_to_log(log_name, end.facts.files,
                          log_line(system::local_time_text(), version, end));
  } catch (const rt::RunError& error) {
    const std::string reason = error.reason().empty()
                                   ? std::string(rt::error_message(error.number()))
                                   : rt::safe_text(error.reason());
    warn_after_the_end(report_end, shown + "the run is not logged: " + reason + "\n", end.facts);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace quilmb::app
