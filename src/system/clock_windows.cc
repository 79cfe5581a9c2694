/*
 * Turns the local wall-clock time into text, as a bare date or a full timestamp.
 */
#include <windows.h>

#include <cstdio>

#include "system/clock.h"

namespace quilmb::system {

std::string system_date_text() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  char text[32];
  // SYSTEMTIME counts months from 1 and holds the full year, so nothing is added.
  std::snprintf(text, sizeof text, "%02u-%02u-%04u", local.wMonth, local.wDay, local.wYear);
  return text;
}

std::string local_time_text() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth,
                local.wDay, local.wHour, local.wMinute, local.wSecond);
  return text;
}

}  // namespace quilmb::system
