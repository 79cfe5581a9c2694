/*
 * Puts a finished run into words for the log file and the journal. Both share outcome_of; log_line
 * sets the time, version and user before it, and log_run appends that line or warns why it could
 * not. The outcome is only read here, so a refused log leaves the run's exit status as it was.
 */
#include "app/run_log.h"

#include <algorithm>
#include <new>

#include "rt/report.h"
#include "rt/safe_text.h"
#include "stats/age_stats.h"
#include "system/clock.h"
#include "system/identity.h"
#include "system/log_file.h"

namespace quilmb::app {

namespace {

constexpr std::string_view kProgram = "quilmb: ";

// The explanation without its "quilmb: " and its LF.
std::string cause_of(const rt::RunError& error) {
  // log_line names the program and ends the line with its own LF, so a prefix or trailing LFs kept
  // here would come twice.
  std::string cause = rt::explanation_text(error);
  if (cause.starts_with(kProgram)) cause.erase(0, kProgram.size());
  while (!cause.empty() && cause.back() == '\n') cause.pop_back();
  return cause;
}

}  // namespace

std::string outcome_of(const run::RunOutcome& outcome) {
  if (const auto& failure = outcome.failure) {
    return rt::report_line(*failure) + ", exit " + std::to_string(run::exit_status(outcome)) +
           "; " + cause_of(*failure);
  }
  std::string told =
      std::to_string(outcome.counts ? stats::users_counted(*outcome.counts) : 0) + " users counted";
  // "A and B created", or "A created and B replaced".
  const auto& made = outcome.bulletins_made;
  // Bulletins are matched by name: one that was made but is not among the created is told as
  // replaced.
  const auto verb = [&](const std::string& name) {
    const auto& created = outcome.bulletins_created;
    return std::find(created.begin(), created.end(), name) != created.end() ? " created"
                                                                            : " replaced";
  };
  for (std::size_t i = 0; i < made.size(); ++i) {
    told += i == 0 ? "; " : " and ";
    told += rt::safe_text(made[i]);
    // The verb waits while the next name has the same one. The test for the last name comes first,
    // which keeps made[i + 1] in range.
    if (i + 1 == made.size() || verb(made[i + 1]) != verb(made[i])) told += verb(made[i]);
  }
  return told;
}

std::string log_line(std::string_view local_time, std::string_view version,
                     const run::RunOutcome& outcome) {
  std::string line(local_time);
  line += " quilmb ";
  line += version;
  if (const std::string user = run::became_user(outcome); !user.empty()) {
    line += " as " + rt::safe_text(user);
  }
  return rt::bounded_lines(line + ": " + outcome_of(outcome) + "\n");
}

void journal_the_success(const run::RunOutcome& outcome, const ReportEnd& report_end) {
  if (outcome.failure) return;
  inform_the_journal(report_end, std::string(kProgram) + outcome_of(outcome) + "\n",
                     run::became_user(outcome));
}

void log_run(const system::RunWalks& walks, std::string_view log_name, std::string_view version,
             const run::RunOutcome& outcome, const ReportEnd& report_end) {
  const std::string shown = std::string(kProgram) + rt::safe_text(log_name) + ": ";
  const std::string board_user = run::became_user(outcome);
  // True for a run with no board user at all as well as for one still undecided; in either case
  // the log file is not opened.
  if (!outcome.board_user || !outcome.board_user->decided) {
    warn_after_the_end(report_end,
                       shown + "nothing logged: the run ended before it " +
                           (system::may_become_board_user() ? "became the board's user"
                                                            : "reached the board") +
                           "\n",
                       board_user);
    return;
  }
  // The line is built inside the try as well: memory running out there or in the append leaves no
  // line and no warning.
  try {
    system::append_to_log(walks, log_name, run::files_named(outcome),
                          log_line(system::local_time_text(), version, outcome));
  } catch (const rt::RunError& error) {
    // An error without a reason of its own is told by its number's message.
    const std::string reason = error.reason().empty()
                                   ? std::string(rt::error_message(error.number()))
                                   : rt::safe_text(error.reason());
    warn_after_the_end(report_end, shown + "the run is not logged: " + reason + "\n", board_user);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace quilmb::app
