#include "stats/open_to_everyone_warning.h"

#include "rt/report.h"

namespace quilmb::stats {

std::string shell_word(std::string_view word) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+:,@%=-";
  std::string name = word.starts_with('-') ? "./" + std::string(word) : std::string(word);
  if (!name.empty() && name.find_first_not_of(kPlain) == std::string::npos) return name;
  std::string quoted = "'";
  for (const char byte : name) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

std::string open_to_everyone_warning(const system::OpenToEveryone& found) {
  using Kind = system::OpenToEveryone::Kind;
  const rt::Explanation row = found.kind == Kind::kFile        ? rt::Explanation::kOpenToEveryone
                              : found.kind == Kind::kDirectory ? rt::Explanation::kOpenToEveryoneDirectory
                                                               : rt::Explanation::kOpenToEveryoneShared;
  return rt::warning_text(row, found.path, {{"quoted", shell_word(found.path)}});
}

}  // namespace quilmb::stats
