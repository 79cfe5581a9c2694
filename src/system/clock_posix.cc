#include <cerrno>
#include <cstdio>
#include <ctime>

#include "rt/error.h"
#include "system/clock.h"
#include "system/os_error_posix.h"

namespace quilmb::system {

std::string system_date_text() {
  // time() rather than a finer clock: it is what a faked clock is sure to
  // reach, and the date needs no more.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) fail_with_reason(rt::kOverflow, errno);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

std::string local_time_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32];
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
    return "";
  }
  return text;
}

}  // namespace quilmb::system
