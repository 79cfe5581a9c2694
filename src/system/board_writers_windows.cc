/*
 * Stops an elevated run on Windows when an account outside a short list may change the board's
 * folder or its configuration. The process token tells whether the run is elevated and whose it
 * is; owner and access list are then read from open handles, turned into SID texts and handed to
 * rt::other_writers, and the writers it returns end up in the error. SIDs are compared as text
 * throughout, and account names serve only the message. is_trusted_owner asks the narrower
 * question of the owner alone.
 */
#include "system/board_writers_windows.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <string>
#include <vector>

#include "rt/access_writers.h"
#include "rt/error.h"
#include "system/os_error.h"
#include "system/read_file_windows.h"
#include "system/safe_walk_windows.h"

namespace quilmb::system {

namespace {

// The system, the administrators, the installer service.
const std::vector<std::string> kAlwaysTrusted = {
    "S-1-5-18", "S-1-5-32-544", "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};

// Gives "?" for a SID that cannot be converted. That matches no entry of the trusted list, and
// is_trusted_owner turns it down by name.
std::string sid_text(PSID sid) {
  LPSTR text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "?";
  std::string result = text;
  LocalFree(text);
  return result;
}

// The account's name as Windows shows it, else its SID.
std::string account_name(const std::string& sid_string) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidA(sid_string.c_str(), &sid)) return sid_string;
  // A name too long for these buffers makes the lookup fail, and the message then shows the SID
  // instead.
  char name[256], domain[256];
  DWORD name_size = sizeof name, domain_size = sizeof domain;
  SID_NAME_USE use;
  const bool known = LookupAccountSidA(nullptr, sid, name, &name_size, domain, &domain_size, &use);
  LocalFree(sid);
  return known ? std::string(name) : sid_string;
}

struct Token {
  bool elevated = false;
  std::string user;
};

// What cannot be queried keeps its default: not elevated, and an empty user.
Token process_token() {
  Token token;
  HANDLE handle = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &handle)) return token;
  TOKEN_ELEVATION elevation{};
  DWORD got = 0;
  token.elevated =
      GetTokenInformation(handle, TokenElevation, &elevation, sizeof elevation, &got) &&
      elevation.TokenIsElevated != 0;
  // Receives the TOKEN_USER and the SID it points to, so the text must be made while the buffer
  // lives.
  char buffer[256];
  if (GetTokenInformation(handle, TokenUser, buffer, sizeof buffer, &got)) {
    token.user = sid_text(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
  }
  CloseHandle(handle);
  return token;
}

// Who besides the trusted may change the file or folder open as handle,
// named name, by what that very handle shows.
std::vector<std::string> writers_of(HANDLE handle, const std::string& name, bool directory,
                                    const std::vector<std::string>& trusted) {
  // Owner and list point into the descriptor, so they are not freed themselves and the descriptor
  // goes only after their last use.
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD code = GetSecurityInfo(handle, SE_FILE_OBJECT,
                                     OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                     &owner, nullptr, &list, nullptr, &descriptor);
  if (code != ERROR_SUCCESS) {
    // GetSecurityInfo returns its error code, so the code is stored where fail_for_last_error
    // looks for it.
    SetLastError(code);
    rt::about_file(name, [] { fail_for_last_error(); });
  }
  std::vector<rt::AccessEntry> entries;
  // A null list grants everyone full access while an empty one grants nothing. Both give no
  // entries here, so the null case is passed to other_writers separately.
  for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(list, i, &ace)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) {
      continue;
    }
    // Allowed and denied entries share their layout.
    const auto* entry = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    // SidStart is only the first part of the SID, which runs on behind it, so its address is the
    // SID's. An inherit-only entry applies to children and not to this object, hence the flag.
    entries.push_back({header->AceType == ACCESS_ALLOWED_ACE_TYPE,
                       (header->AceFlags & INHERIT_ONLY_ACE) != 0, entry->Mask,
                       sid_text(const_cast<DWORD*>(&entry->SidStart))});
  }
  std::vector<std::string> writers = rt::other_writers(
      owner != nullptr ? sid_text(owner) : "", list == nullptr, entries, directory, trusted);
  LocalFree(descriptor);
  return writers;
}

}  // namespace

bool is_trusted_owner(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const std::string sid = owner != nullptr ? sid_text(owner) : "";
  LocalFree(descriptor);
  // Must come before the comparison with the run's own account: process_token leaves user empty
  // when its query fails, and two empty texts would match.
  if (sid.empty() || sid == "?") return false;
  for (const std::string& trusted : kAlwaysTrusted) {
    if (sid == trusted) return true;
  }
  return sid == process_token().user;
}

std::optional<FoundFile> refuse_board_others_may_write(std::string_view config_name) {
  const Token token = process_token();
  if (!token.elevated) return std::nullopt;
  std::vector<std::string> trusted = kAlwaysTrusted;
  trusted.push_back(token.user);
  trusted.push_back("");  // no owner shown: the list decides
  const auto refuse_others = [&](HANDLE handle, const std::string& name, bool directory) {
    const std::vector<std::string> writers = writers_of(handle, name, directory, trusted);
    if (writers.empty()) return;
    std::string names;
    // For two writers the names read "alice, bob", while sid carries the first one's SID alone.
    for (const std::string& writer : writers) {
      names += (names.empty() ? "" : ", ") + account_name(writer);
    }
    rt::about_file(name, [&] {
      rt::fail(rt::kPathFileAccessError, rt::Explanation::kBoardWritableByOthers,
               {{"writers", names}, {"sid", writers.front()}});
    });
  };
  return rt::at_operation(rt::Operation::kBecomeBoardUser, 0, [&] {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, and READ_CONTROL is enough
    // to read its owner and access list.
    const OwnedHandle folder(
        CreateFileW(L".", READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid()) rt::about_file(".", [] { fail_for_last_error(); });
    refuse_others(folder.get(), ".", true);
    // The configuration is judged on the handle it is then read through.
    return found_and_judged(config_name, [&](HANDLE config) {
      refuse_others(config, std::string(config_name), false);
    });
  });
}

}  // namespace quilmb::system
