/*
 * Answers questions about a run from its record alone, without changing it, so they can be asked
 * however far the run came. files_named joins the names from the parsed configuration with those
 * worked out from the raw lines, which are there even when parsing failed.
 */
#include "run/outcome.h"

#include <algorithm>
#include <string_view>

#include "stats/config.h"
#include "stats/scan.h"

namespace quilmb::run {

int exit_status(const RunOutcome& outcome) {
  return outcome.failure ? outcome.failure->number() : 0;
}

std::string became_user(const RunOutcome& outcome) {
  return outcome.board_user && outcome.board_user->became ? outcome.board_user->name : "";
}

std::vector<std::string> files_named(const RunOutcome& outcome) {
  std::vector<std::string> files;
  if (!outcome.board_user) return files;
  // The same name often comes from both sources; the first one found keeps its place.
  const auto add = [&files](std::string name) {
    if (std::find(files.begin(), files.end(), name) == files.end())
      files.push_back(std::move(name));
  };
  const auto named_by = [&add](std::size_t number, std::string_view line) {
    if (number == 3) add(stats::users_file_name(line));
    if (number == 4) {
      for (const bulletin::Bulletin& bulletin : bulletin::bulletins_of(std::string(line))) {
        add(bulletin.name);
      }
    }
  };
  add(stats::kConfigName);
  if (const auto& configured = outcome.files) {
    add(configured->users_file);
    for (const bulletin::Bulletin& bulletin : configured->bulletins) add(bulletin.name);
  }
  // The lines as read, and as their LFs would have ended them.
  const std::vector<std::string>& lines = outcome.config_lines_read;
  std::size_t meant_number = 0;
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    const std::string_view line = lines[number - 1];
    named_by(number, line);
    if (line.find('\n') == std::string_view::npos) {
      named_by(++meant_number, line);
      continue;
    }
    // An empty piece between two LFs still counts as a line, but an LF at the very end starts no
    // further one.
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t end = std::min(line.find('\n', at), line.size());
      named_by(++meant_number, line.substr(at, end - at));
      at = end + 1;
    }
  }
  return files;
}

}  // namespace quilmb::run
