// The manual page, the README and the Windows zip's README.txt are where a sysop looks up an error report:
// they must name every exit code with the message the program prints for it,
// agree on which ones there are, and the manual page must explain each.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "rt/error.h"

namespace quilmb {
namespace {

using ExitTable = std::map<int, std::string>;

const std::string kSourceDir = QUILMB_EXAMPLES "/..";

// The lines of the manual page's section `name`, up to the next section.
std::vector<std::string> manual_section(const std::string& manual, const std::string& name) {
  std::istringstream in(manual);
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".Sh ")) inside = line == ".Sh " + name;
    else if (inside) lines.push_back(line);
  }
  return lines;
}

// ".It 75 Ta Path/File access error" rows of EXIT STATUS, 0 left out.
ExitTable manual_exit_table(const std::string& manual) {
  static const std::regex row(R"(\.It ([0-9]+) Ta (.+))");
  ExitTable table;
  for (const std::string& line : manual_section(manual, "EXIT STATUS")) {
    std::smatch match;
    if (std::regex_match(line, match, row) && match[1] != "0") {
      table[std::stoi(match[1])] = match[2];
    }
  }
  return table;
}

// The messages that DIAGNOSTICS explains: its list items that are not table rows.
std::set<std::string> manual_explained_messages(const std::string& manual) {
  std::set<std::string> messages;
  for (const std::string& line : manual_section(manual, "DIAGNOSTICS")) {
    if (line.starts_with(".It ") && line.find(" Ta ") == std::string::npos) {
      messages.insert(line.substr(4));
    }
  }
  return messages;
}

// "| 75 | Path/File access error | ..." rows of the README's exit table, 0 left out.
ExitTable readme_exit_table(const std::string& readme) {
  static const std::regex row(R"(\| ([0-9]+) \| ([^|]+) \|.*)");
  std::istringstream in(readme);
  std::string line;
  while (std::getline(in, line) && !line.starts_with("| exit | message |")) {
  }
  ExitTable table;
  while (std::getline(in, line) && line.starts_with("|")) {
    std::smatch match;
    if (std::regex_match(line, match, row) && match[1] != "0") {
      table[std::stoi(match[1])] = match[2];
    }
  }
  return table;
}

// "    75  Path/File access error  access refused, ..." lines of the README.txt
// of the Windows zip.
ExitTable windows_readme_exit_table(const std::string& readme) {
  static const std::regex row(R"( +([0-9]+)  (\S+(?: \S+)*)(?:  .*)?)");
  std::istringstream in(readme);
  ExitTable table;
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (std::regex_match(line, match, row)) table[std::stoi(match[1])] = match[2];
  }
  return table;
}

TEST(Documentation, ExitCodesShowTheProgramsMessagesAndEachIsExplained) {
  const std::string manual = testing::read_file(kSourceDir + "/man/quilmb.1.in");
  const ExitTable manual_exits = manual_exit_table(manual);
  ASSERT_FALSE(manual_exits.empty()) << "no exit table in the manual page";

  std::set<std::string> messages;
  for (const auto& [number, message] : manual_exits) {
    EXPECT_EQ(message, rt::error_message(number)) << "exit " << number;
    messages.insert(message);
  }
  EXPECT_EQ(manual_explained_messages(manual), messages)
      << "DIAGNOSTICS should explain each message of EXIT STATUS";
  EXPECT_EQ(readme_exit_table(testing::read_file(kSourceDir + "/README.md")), manual_exits)
      << "the README and the manual page list other exit codes";
  EXPECT_EQ(windows_readme_exit_table(
                testing::read_file(kSourceDir + "/packaging/README-windows.txt.in")),
            manual_exits)
      << "the Windows README.txt and the manual page list other exit codes";
}

}  // namespace
}  // namespace quilmb
