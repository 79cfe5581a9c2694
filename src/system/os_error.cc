#include "system/os_error.h"

namespace quilmb::system {

void fail_with_reason(int number, std::string_view reason) {
  rt::RunError error(number);
  error.because(reason);
  // Each of the run's own refusals has its explanation.
  if (reason == kIsADirectory) error.explained_as(rt::Explanation::kIsADirectory);
  if (reason == kNotARegularFile) error.explained_as(rt::Explanation::kNotARegularFile);
  if (reason == kReadOnlyFile) error.explained_as(rt::Explanation::kReadOnlyBulletin);
  throw error;
}

}  // namespace quilmb::system
