#include "app/run_log.h"

#include <algorithm>
#include <new>

#include "bulletin/writer.h"
#include "rt/report.h"
#include "rt/safe_text.h"
#include "stats/config.h"
#include "stats/scan.h"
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
  const auto& replaced = end.facts.bulletins_replaced;
  for (std::size_t i = 0; i < replaced.size(); ++i) {
    outcome += i == 0 ? "; " : " and ";
    outcome += rt::safe_text(replaced[i]);
  }
  if (!replaced.empty()) outcome += " replaced";
  return outcome;
}

}  // namespace

std::vector<std::string> run_files_named(std::span<const std::string> config_lines_read) {
  std::vector<std::string> files = {stats::kConfigName};
  const auto add = [&files](std::string name) {
    if (std::find(files.begin(), files.end(), name) == files.end())
      files.push_back(std::move(name));
  };
  const auto named_by = [&add](std::size_t number, std::string_view line) {
    if (number == 3) add(stats::users_file_name(line));
    if (number == 4) {
      add(bulletin::ansi_bulletin_name(line));
      add(bulletin::plain_bulletin_name(line));
    }
  };
  // The lines as read, and as their LFs would have ended them.
  std::size_t meant_number = 0;
  for (std::size_t number = 1; number <= config_lines_read.size(); ++number) {
    const std::string_view line = config_lines_read[number - 1];
    named_by(number, line);
    if (line.find('\n') == std::string_view::npos) {
      named_by(++meant_number, line);
      continue;
    }
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t end = std::min(line.find('\n', at), line.size());
      named_by(++meant_number, line.substr(at, end - at));
      at = end + 1;
    }
  }
  return files;
}

std::string log_line(std::string_view local_time, std::string_view version, const RunEnd& end) {
  std::string line(local_time);
  line += " quilmb ";
  line += version;
  if (!end.facts.board_user.empty()) line += " as " + rt::safe_text(end.facts.board_user);
  return line + ": " + outcome_of(end) + "\n";
}

void log_run(const system::RunWalks& walks, std::string_view log_name, std::string_view version,
             const RunEnd& end, const ReportEnd& report_end) {
  const std::string shown = std::string(kProgram) + rt::safe_text(log_name) + ": ";
  if (!end.facts.identity_settled) {
    warn_after_the_end(report_end,
                       shown + "nothing logged: the run ended before it became the board's user\n",
                       end.facts);
    return;
  }
  try {
    system::append_to_log(walks, log_name, end.facts.files,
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
