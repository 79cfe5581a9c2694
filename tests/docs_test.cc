// The manual page, the README and the Windows zip's README.txt are where a sysop looks up an error
// report: they must name every exit code with the message the program prints for it, agree on which
// ones there are, and the manual page must give the lines that explain each (made from the
// explanation table, whose every row tests/explanations_test.cc provokes). The manual page's
// options are the program's, and it quotes the bulletins' fixed texts as the layout writes them.
// The README is the sysop's book: its nightly line comes early and names the package's program,
// its links lead to its own headings, and it counts the lines of each mail as runs write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "bulletin/layout.h"
#include "launch.h"
#include "reliability.h"
#include "standard_error.h"
#include "cli/options.h"
#include "rt/error.h"
#include "rt/safe_text.h"

namespace quilmb {
namespace {

using ExitTable = std::map<int, std::string>;

const std::string kSourceDir = QUILMB_EXAMPLES "/..";
// The manual page as the build makes it, DIAGNOSTICS from man/explanations.tsv,
// and its Windows form, as the Windows zip's quilmb.txt is made of it.
const std::string kManual = QUILMB_MANUAL;
const std::string kWindowsManual = QUILMB_WINDOWS_MANUAL;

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

// The messages and exit statuses that DIAGNOSTICS gives after each line of the
// explanation table: ".Sy File not found ," then "exit status 53." (or
// "exit status 68, or" before the next), error numbers only.
ExitTable manual_explained_messages(const std::string& manual) {
  static const std::regex message(R"(\.Sy (.+) ,)");
  static const std::regex status(R"(exit status ([0-9]+)(?:\.|, or))");
  ExitTable messages;
  const std::vector<std::string> lines = manual_section(manual, "DIAGNOSTICS");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch said, number;
    if (std::regex_match(lines[i], said, message) &&
        std::regex_match(lines[i + 1], number, status) && is_error_number(std::stoi(number[1]))) {
      messages[std::stoi(number[1])] = said[1];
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
  // The README tells both platforms: the Linux page's codes and those of
  // Windows alone; the Windows README.txt the Windows page's.
  const ExitTable windows_exits = manual_exit_table(testing::read_file(kWindowsManual));
  for (const auto& [number, message] : windows_exits) {
    EXPECT_EQ(message, rt::error_message(number)) << "exit " << number << " on Windows";
  }
  ExitTable both = windows_exits;
  both.insert(manual_exits.begin(), manual_exits.end());
  EXPECT_EQ(readme_exit_table(testing::read_file(kSourceDir + "/README.md")), both)
      << "the README and the manual pages list other exit codes";
  EXPECT_EQ(windows_readme_exit_table(
                testing::read_file(kSourceDir + "/packaging/README-windows.txt.in")),
            windows_exits)
      << "the Windows README.txt and the Windows manual list other exit codes";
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


std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The setup of a board leads to the board user's nightly line, with the
// package's program, within the first 200 lines; /usr/local/bin is named only
// in the paragraph of the install by hand, whose route it is.
TEST(Readme, TheNightlyLineComesEarlyAndNamesThePackagesProgram) {
  const std::vector<std::string> lines = lines_of(testing::read_file(kSourceDir + "/README.md"));
  const std::string nightly = "echo '30 4 * * * /usr/bin/quilmb -q -C /srv/bbs --log=quilmb.log' | crontab -u bbs -";
  const auto at = std::find(lines.begin(), lines.end(), nightly);
  ASSERT_NE(at, lines.end()) << "the README does not say: " << nightly;
  EXPECT_LE(at - lines.begin() + 1, 200) << "the nightly line comes too late";

  bool by_hand = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) by_hand = false;
    if (lines[i].starts_with("**By hand**")) by_hand = true;
    if (lines[i].find("/usr/local/bin/quilmb") != std::string::npos) {
      EXPECT_TRUE(by_hand) << "line " << i + 1 << " names the install by hand's program: "
                           << lines[i];
    }
  }
}

// A heading's anchor, as the README's host makes it: lower case, blanks as
// hyphens, other marks left out.
std::string anchor_of(std::string_view heading) {
  std::string anchor;
  for (const char c : heading) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(byte));
    else if (c == ' ') anchor += '-';
  }
  return anchor;
}

TEST(Readme, EveryLinkToAHeadingFindsIt) {
  const std::string readme = testing::read_file(kSourceDir + "/README.md");
  std::set<std::string> anchors;
  for (const std::string& line : lines_of(readme)) {
    const std::size_t marks = line.find_first_not_of('#');
    if (marks > 0 && marks != std::string::npos && line[marks] == ' ') {
      anchors.insert(anchor_of(std::string_view(line).substr(marks + 1)));
    }
  }
  static const std::regex link(R"(\]\(#([^)]+)\))");
  int links = 0;
  for (std::sregex_iterator it(readme.begin(), readme.end(), link), end; it != end; ++it) {
    EXPECT_TRUE(anchors.contains((*it)[1].str())) << "no heading for #" << (*it)[1];
    ++links;
  }
  EXPECT_GT(links, 0) << "the README's contents link to no heading";
}

// The count the README gives in its bullet that begins with `opening`: the
// N of "**N lines**".
int readme_mail_lines(const std::string& readme, const std::string& opening) {
  const std::size_t bullet = readme.find("\n- " + opening);
  if (bullet == std::string::npos) return -1;
  const std::size_t bold = readme.find("**", bullet);
  return bold == std::string::npos ? -1 : std::atoi(readme.c_str() + bold + 2);
}

using testing::Board;
using testing::Launch;

struct MailCase {
  std::string readme_opening;  // the README's bullet for the case
  std::function<void(const Board&)> prepare;
  std::function<std::vector<std::string>(const Board&)> arguments;
};

std::vector<std::string> nightly_arguments(const Board& board) {
  return {"-q", "-C", board.dir(), "--log=quilmb.log"};
}

// Each case of the README's list of what cron mails, run as the board user's
// nightly line: standard output and standard error are the mail.
TEST(Readme, EachMailHasTheLinesTheReadmeCounts) {
  if (testing::program_is_windows()) GTEST_SKIP() << "the mail is cron's, which the Windows build has not";
  const std::string readme = testing::read_file(kSourceDir + "/README.md");
  const auto no_user_file = [](const Board& board) {
    std::filesystem::remove(board.path("USERS.DAT"));
  };
  const std::vector<MailCase> cases = {
      {"A run that fails mails", no_user_file, nightly_arguments},
      {"A run that fails before it reaches the board", [](const Board&) {},
       [](const Board& board) {
         return std::vector<std::string>{"-q", "-C", board.path("missing"), "--log=quilmb.log"};
       }},
      {"A run that fails and cannot write its log",
       [&](const Board& board) {
         no_user_file(board);
         std::filesystem::create_directory(board.path("quilmb.log"));
       },
       nightly_arguments},
      {"A run that succeeds mails", [](const Board& board) { board.write("USERS.DAT", ""); },
       nightly_arguments},
      {"A mistyped option", [](const Board&) {},
       [](const Board& board) {
         std::vector<std::string> arguments = nightly_arguments(board);
         arguments.push_back("--chek");
         return arguments;
       }},
  };
  for (const MailCase& c : cases) {
    SCOPED_TRACE(c.readme_opening);
    const int counted = readme_mail_lines(readme, c.readme_opening);
    ASSERT_GT(counted, 0) << "the README counts no lines for this case";
    Board board;
    testing::set_up(board);
    c.prepare(board);
    Launch launch(board.dir());
    const std::vector<std::string> arguments = c.arguments(board);
    launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
    const testing::CaughtRun run = testing::run_with_error_to_file(launch);
    const std::string mail = run.result.output + run.error;
    EXPECT_EQ(std::count(mail.begin(), mail.end(), '\n'), counted) << mail;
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
