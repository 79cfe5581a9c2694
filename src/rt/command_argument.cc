#include "rt/command_argument.h"

#include <algorithm>

#include "rt/ascii.h"
#include "rt/safe_text.h"

namespace quilmb::rt {

namespace {

// Bytes no shell of the kind gives a meaning of its own to, anywhere in a word.
bool plain_in(CommandShell shell, char byte) {
  const std::string_view also = shell == CommandShell::kPosix ? "_-./+,:@%" : "_-.\\:";
  return is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
         also.find(byte) != std::string_view::npos;
}

bool needs_no_quotes(CommandShell shell, std::string_view word) {
  return !word.empty() && word.front() != '-' &&
         std::all_of(word.begin(), word.end(), [&](char byte) { return plain_in(shell, byte); });
}

std::string posix_word(std::string shown) {
  if (shown.starts_with('-')) shown.insert(0, "./");
  if (needs_no_quotes(CommandShell::kPosix, shown)) return shown;
  std::string word = "'";
  for (const char byte : shown) word += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return word + "'";
}

std::string windows_word(std::string shown) {
  std::replace(shown.begin(), shown.end(), '/', '\\');
  if (needs_no_quotes(CommandShell::kWindows, shown)) return shown;
  // A \ before the closing quote would escape it for a program's own
  // reading of its command line: doubled, it is one \.
  std::size_t trailing = 0;
  while (trailing < shown.size() && shown[shown.size() - 1 - trailing] == '\\') ++trailing;
  return "\"" + shown + std::string(trailing, '\\') + "\"";
}

// Why the command cannot be pasted as it shows; empty where it can.
std::string_view unpasteable(std::string_view value, CommandShell shell) {
  if (!std::all_of(value.begin(), value.end(), is_printable_ascii)) {
    return "\\xNN stands for a byte of the name, so the command cannot be pasted as it shows";
  }
  if (value.size() > kArgumentBound) {
    return "the name is cut short, so the command cannot be pasted as it shows";
  }
  if (shell == CommandShell::kWindows && value.find_first_of("%$`\"") != std::string_view::npos) {
    return "cmd and PowerShell would read the name's % $ ` or \" as their own, so the command"
           " cannot be pasted as it shows";
  }
  return "";
}

// The note after the word: on POSIX a comment, so that even the rest of the
// line pasted after the word runs nothing.
std::string note(std::string_view why, CommandShell shell) {
  if (why.empty()) return "";
  return shell == CommandShell::kPosix ? " # " + std::string(why) : " [" + std::string(why) + "]";
}

}  // namespace

std::string command_argument(std::string_view value, CommandShell shell) {
  std::string shown = safe_text(value, kArgumentBound);
  std::string word =
      shell == CommandShell::kPosix ? posix_word(std::move(shown)) : windows_word(std::move(shown));
  return word + note(unpasteable(value, shell), shell);
}

}  // namespace quilmb::rt
