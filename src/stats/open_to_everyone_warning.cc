/*
 * Picks the explanation that fits the kind of thing found and has the report code word it with the
 * path; a kind that is neither file nor directory counts as shared.
 */
#include "stats/open_to_everyone_warning.h"

#include "rt/report.h"

namespace quilmb::stats {

std::string open_to_everyone_warning(const system::OpenToEveryone& found) {
  using Kind = system::OpenToEveryone::Kind;
  const rt::Explanation row = found.kind == Kind::kFile        ? rt::Explanation::kOpenToEveryone
                              : found.kind == Kind::kDirectory ? rt::Explanation::kOpenToEveryoneDirectory
                                                               : rt::Explanation::kOpenToEveryoneShared;
  return rt::warning_text(row, found.path);
}

}  // namespace quilmb::stats
