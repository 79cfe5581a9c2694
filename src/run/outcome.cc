#include "run/outcome.h"

#include "stats/config.h"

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
  files.emplace_back(stats::kConfigName);
  if (const auto& configured = outcome.files) {
    files.push_back(configured->users_file);
    for (const bulletin::Bulletin& bulletin : configured->bulletins) files.push_back(bulletin.name);
  }
  return files;
}

}  // namespace quilmb::run
