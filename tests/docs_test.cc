// The manual page, the README and the Windows zip's README.txt are where a sysop looks up an error
// report: they must name every exit code with the message the program prints for it, agree on which
// ones there are, and the manual page must give the lines that explain each (made from the
// explanation table, whose every row tests/explanations_test.cc provokes). The manual page's
// options are the program's, and it quotes the bulletins' fixed texts as the layout writes them.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "bulletin/layout.h"
#include "cli/options.h"
#include "rt/error.h"
#include "rt/safe_text.h"

namespace quilmb {
namespace {

using ExitTable = std::map<int, std::string>;

const std::string kSourceDir = QUILMB_EXAMPLES "/..";
// The manual page as the build makes it, DIAGNOSTICS from man/explanations.tsv.
const std::string kManual = QUILMB_MANUAL;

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

// Exit statuses that are no error number: a run complete, and a command line
// at fault. The tables show them too, with no message of the report.
bool is_error_number(int status) { return status != 0 && status != cli::kUsageStatus; }

// ".It 75 Ta Path/File access error" rows of EXIT STATUS, error numbers only.
ExitTable manual_exit_table(const std::string& manual) {
  static const std::regex row(R"(\.It ([0-9]+) Ta (.+))");
  ExitTable table;
  for (const std::string& line : manual_section(manual, "EXIT STATUS")) {
    std::smatch match;
    if (std::regex_match(line, match, row) && is_error_number(std::stoi(match[1]))) {
      table[std::stoi(match[1])] = match[2];
    }
  }
  return table;
}

// The messages under which DIAGNOSTICS gives the lines of the explanation
// table: ".It File not found Pq exit status 53", error numbers only.
ExitTable manual_explained_messages(const std::string& manual) {
  static const std::regex item(R"(\.It (.+) Pq exit status ([0-9]+))");
  ExitTable messages;
  for (const std::string& line : manual_section(manual, "DIAGNOSTICS")) {
    std::smatch match;
    if (std::regex_match(line, match, item) && is_error_number(std::stoi(match[2]))) {
      messages[std::stoi(match[2])] = match[1];
    }
  }
  return messages;
}

// "| 75 | Path/File access error | ..." rows of the README's exit table, error
// numbers only.
ExitTable readme_exit_table(const std::string& readme) {
  static const std::regex row(R"(\| ([0-9]+) \| ([^|]+) \|.*)");
  std::istringstream in(readme);
  std::string line;
  while (std::getline(in, line) && !line.starts_with("| exit | message |")) {
  }
  ExitTable table;
  while (std::getline(in, line) && line.starts_with("|")) {
    std::smatch match;
    if (std::regex_match(line, match, row) && is_error_number(std::stoi(match[1]))) {
      table[std::stoi(match[1])] = match[2];
    }
  }
  return table;
}

// "    75  Path/File access error  access refused, ..." lines of the README.txt
// of the Windows zip, error numbers only.
ExitTable windows_readme_exit_table(const std::string& readme) {
  static const std::regex row(R"( +([0-9]+)  (\S+(?: \S+)*)(?:  .*)?)");
  std::istringstream in(readme);
  ExitTable table;
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (std::regex_match(line, match, row) && is_error_number(std::stoi(match[1]))) {
      table[std::stoi(match[1])] = match[2];
    }
  }
  return table;
}

TEST(Documentation, ExitCodesShowTheProgramsMessagesAndEachIsExplained) {
  const std::string manual = testing::read_file(kManual);
  const ExitTable manual_exits = manual_exit_table(manual);
  ASSERT_FALSE(manual_exits.empty()) << "no exit table in the manual page";

  for (const auto& [number, message] : manual_exits) {
    EXPECT_EQ(message, rt::error_message(number)) << "exit " << number;
  }
  EXPECT_EQ(manual_explained_messages(manual), manual_exits)
      << "DIAGNOSTICS should explain each message of EXIT STATUS";
  EXPECT_EQ(readme_exit_table(testing::read_file(kSourceDir + "/README.md")), manual_exits)
      << "the README and the manual page list other exit codes";
  EXPECT_EQ(windows_readme_exit_table(
                testing::read_file(kSourceDir + "/packaging/README-windows.txt.in")),
            manual_exits)
      << "the Windows README.txt and the manual page list other exit codes";
}

// Each status that is no error number is in each table too.
TEST(Documentation, ExitTablesShowTheStatusesThatAreNoErrorNumber) {
  const std::string manual = testing::read_file(kManual);
  const std::string readme = testing::read_file(kSourceDir + "/README.md");
  const std::string windows = testing::read_file(kSourceDir + "/packaging/README-windows.txt.in");
  for (const int status : {0, cli::kUsageStatus}) {
    const std::string number = std::to_string(status);
    EXPECT_NE(manual.find("\n.It " + number + " Ta "), std::string::npos) << status;
    EXPECT_NE(readme.find("\n| " + number + " | "), std::string::npos) << status;
    EXPECT_TRUE(std::regex_search(windows, std::regex("\n +" + number + "  "))) << status;
  }
}

// ".It Fl h , Fl -help" items of OPTIONS, as the options are written:
// "-h", "--help".
std::set<std::string> manual_options(const std::string& manual) {
  static const std::regex flag(R"(Fl (-?[A-Za-z-]+))");
  std::set<std::string> options;
  for (const std::string& line : manual_section(manual, "OPTIONS")) {
    if (!line.starts_with(".It ")) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), flag), end; it != end; ++it) {
      options.insert("-" + (*it)[1].str());
    }
  }
  return options;
}

TEST(Documentation, TheManualPagesOptionsAreTheProgramsOwn) {
  std::set<std::string> program;
  for (const cli::OptionRule& rule : cli::quilmb_options()) {
    program.insert("--" + std::string(rule.long_name));
    if (rule.short_name != '\0') program.insert(std::string("-") + rule.short_name);
  }
  EXPECT_EQ(manual_options(testing::read_file(kManual)), program);
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The texts every bulletin shows besides the configured lines, taken from a
// plain bulletin: the title's words after the board's name, the headings,
// class labels and the credit line. The README names the first and last
// label only.
struct FixedText {
  std::string text;
  bool in_readme = true;
};

std::vector<FixedText> fixed_texts() {
  stats::ConfigLines config;
  config.bbs_name = "X";
  const std::string plain = bulletin::bulletin_bytes(config, stats::AgeStats{}, {});
  std::vector<std::string> rows;
  std::istringstream in(plain);
  for (std::string row; std::getline(in, row, '\n');) rows.push_back(row.substr(0, row.size() - 1));
  const std::string vertical = "\xB3";
  std::vector<FixedText> texts;
  const std::string& title = rows[2];
  const std::size_t name_end = title.find(config.bbs_name) + config.bbs_name.size();
  texts.push_back({trimmed(title.substr(name_end, title.rfind(vertical) - name_end))});
  std::string headings = rows[4].substr(rows[4].find(vertical) + 1);
  for (std::size_t bar; (bar = headings.find(vertical)) != std::string::npos;) {
    texts.push_back({trimmed(headings.substr(0, bar))});
    headings.erase(0, bar + 1);
  }
  for (const int k : {1, 2, 12, 13}) {
    texts.push_back({trimmed(bulletin::class_label(k)), k == 1 || k == 13});
  }
  texts.push_back({trimmed(rows[20])});
  return texts;
}

TEST(Documentation, TheManualPageAndTheReadmeQuoteTheBulletinsFixedTexts) {
  const std::vector<FixedText> texts = fixed_texts();
  ASSERT_EQ(texts.size(), 9u);
  std::string section;
  const std::string manual = testing::read_file(kManual);
  for (const std::string& line : manual_section(manual, "DESCRIPTION")) section += line + "\n";
  const std::string readme = testing::read_file(kSourceDir + "/README.md");
  for (const auto& [text, in_readme] : texts) {
    // ".Dq TEXT", perhaps with a mark after it.
    const std::size_t at = section.find(".Dq " + text);
    EXPECT_TRUE(at != std::string::npos && at > 0 && section[at - 1] == '\n' &&
                (section[at + 4 + text.size()] == '\n' || section[at + 4 + text.size()] == ' '))
        << text;
    // The README gives the title's words with the blank before them.
    const std::string quoted =
        "\"" + std::string(text.starts_with("presents") ? " " : "") + text + "\"";
    if (in_readme) {
      EXPECT_NE(readme.find(quoted), std::string::npos) << quoted;
    }
  }
}

// The bounds of a line and of a value, as the program keeps them.
TEST(Documentation, TheManualPageSaysTheBoundsOfALine) {
  std::string section;
  for (const std::string& line : manual_section(testing::read_file(kManual), "DIAGNOSTICS")) {
    section += line + " ";
  }
  for (const std::string& words :
       {"is longer than " + std::to_string(rt::kLineBound) + " bytes",
        "a value longer than " + std::to_string(rt::kValueBound) + " bytes"}) {
    EXPECT_NE(section.find(words), std::string::npos) << words;
  }
}

}  // namespace
}  // namespace quilmb
