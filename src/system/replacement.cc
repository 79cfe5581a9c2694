// The names of bulletins' new files on Windows, and the rule that knows
// those of earlier runs.
#include "system/replacement.h"

#include <string>

namespace quilmb::system {

namespace {

// Whether digits is a number up to largest as std::to_wstring writes it:
// decimal digits only, no leading zero.
bool is_plain_decimal(std::wstring_view digits, std::uint64_t largest) {
  if (digits.empty() || (digits.size() > 1 && digits.front() == L'0')) return false;
  std::uint64_t value = 0;
  for (const wchar_t digit : digits) {
    if (digit < L'0' || digit > L'9') return false;
    value = value * 10 + static_cast<std::uint64_t>(digit - L'0');
    if (value > largest) return false;
  }
  return true;
}

std::wstring new_file_prefix(std::wstring_view target_name) {
  return L"." + std::wstring(target_name) + L".";
}

}  // namespace

std::wstring windows_new_file_name(std::wstring_view target_name, std::uint32_t process,
                                   unsigned tried) {
  return new_file_prefix(target_name) + std::to_wstring(process) + L"-" + std::to_wstring(tried);
}

bool is_windows_new_file_name(std::wstring_view entry, std::wstring_view target_name) {
  const std::wstring prefix = new_file_prefix(target_name);
  if (!entry.starts_with(prefix)) return false;
  entry.remove_prefix(prefix.size());
  const std::size_t dash = entry.find(L'-');
  return dash != std::wstring_view::npos && is_plain_decimal(entry.substr(0, dash), UINT32_MAX) &&
         is_plain_decimal(entry.substr(dash + 1), kMostWindowsNameTries - 1);
}

}  // namespace quilmb::system
