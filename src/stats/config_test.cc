#include "stats/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "rt/error.h"
#include "rt/error_testing.h"
#include "rt/format.h"

namespace quilmb::stats {
namespace {

// A source handing out at most chunk bytes a call, so lines cross buffers.
ConfigLineReader::Source source_of(std::string data, std::size_t chunk = 3) {
  return [data = std::move(data), position = std::size_t{0}, chunk](char* buffer,
                                                                    std::size_t size) mutable {
    const std::size_t n = std::min({size, chunk, data.size() - position});
    std::copy_n(data.data() + position, n, buffer);
    position += n;
    return n;
  };
}

std::vector<std::string> fields(const ConfigLines& c) {
  return {c.bbs_name, c.config_line2, c.users_path, c.bulletin_base, c.top_line, c.bottom_line};
}

std::vector<std::string> read_all(const std::string& data) {
  ConfigLineReader reader(source_of(data));
  return fields(read_config_lines(reader));
}

TEST(ConfigLines, LineEndsNulAndCtrlZ) {
  using namespace std::string_literals;
  const std::vector<std::string> six = {"a", "b", "c", "d", "e", "f"};
  const struct {
    std::string data;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n", six},
      {"a\rb\rc\rd\re\rf", six},  // lone CR; the sixth line needs no end
      {"a\r\nb\rc\r\nd\re\r\nf\r\nextra line\r\n\x1a", six},
      {"a\0\r\0\nb\r\nc\r\nd\r\ne\r\nf\0\0"s, six},  // NULs vanish, even between CR and LF
      {"  a \r\n\r\n\r\n\r\n\r\n\r\n", {"  a ", "", "", "", "", ""}},
      // CR LF LF: the next line begins with a line feed; a CR right after a
      // line feed is ordinary and the next CR ends the line.
      {"a\r\n\nb\r\n\n\rc\r\nd\r\ne\r\nf\r\n", {"a", "\nb", "\n\rc", "d", "e", "f"}},
      {"a\r\nb\r\nc\r\nd\r\ne\r\nf\x1agone\r\n", six},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_all(c.data), c.lines) << testing::PrintToString(c.data);
  }
}

TEST(ConfigLines, InputPastEndOfFileAtTheLineThatIsMissing) {
  using namespace std::string_literals;
  const struct {
    std::string data;
    int failing_line;
  } cases[] = {
      {"", 1},
      {"\0\0"s, 1},
      {"a\nb\nc\nd\ne\nf\n", 2},  // LF alone is an ordinary byte: one long line
      {"a\r\nb\r\nc\r\nd\r\ne\r\n", 6},
      {"a\r\nb\r\nc\r\nd\r\ne\r\n\x1a"
       "f\r\n",
       6},
      {"a\r\nb\r\nc\x1a"
       "c\r\nd\r\ne\r\nf\r\n",
       4},  // Ctrl-Z in line 3 cuts it there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.data));
    const rt::RunError error = rt::error_of([&] { read_all(c.data); });
    EXPECT_EQ(error.number(), rt::kInputPastEndOfFile);
    EXPECT_EQ(error.place().operation, rt::Operation::kReadLine);
    EXPECT_EQ(error.place().detail, c.failing_line) << testing::PrintToString(c.data);
  }
}

TEST(ConfigLines, LongestLineIsAText) {
  const std::string longest(rt::kLongestText, 'x');
  EXPECT_EQ(read_all(longest + "\r\n2\r\n3\r\n4\r\n5\r\n6")[0], longest);
  const rt::RunError error =
      rt::error_of([&] { read_all("1\r\n2\r\n" + longest + "y\r\n4\r\n5\r\n6"); });
  EXPECT_EQ(error.number(), rt::kIllegalFunctionCall) << "a line of 32,768 bytes is refused";
  EXPECT_EQ(error.place().detail, 3);
}

// NUL bytes count towards the bound though they never reach a line, so a
// file of any size costs at most 1 MiB: within it the six lines are read
// whole; a line that needs a byte beyond it is Out of string space.
TEST(ConfigLines, AtMostOneMebibyteIsTakenFromTheFile) {
  const std::string six_lines = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";
  const std::string nuls(kMostConfigBytes - six_lines.size(), '\0');
  const struct {
    std::string what;
    std::string data;
    int expected;      // the error number, 0 when read whole
    int failing_line;  // for Out of string space
  } cases[] = {
      {"six lines ending at the bound", nuls + six_lines, 0, 0},
      {"NUL bytes up to the bound, then the end", std::string(kMostConfigBytes, '\0'),
       rt::kInputPastEndOfFile, 0},
      {"the sixth line's LF beyond it", nuls + '\0' + six_lines, rt::kOutOfStringSpace, 6},
      {"every line beyond it", nuls + std::string(six_lines.size(), '\0') + six_lines,
       rt::kOutOfStringSpace, 1},
      {"a source without end", "", rt::kOutOfStringSpace, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t taken = 0;
    ConfigLineReader reader(
        [&, inner = source_of(c.data, 4096)](char* buffer, std::size_t size) mutable {
          if (c.data.empty()) std::fill_n(buffer, size, '\0');
          const std::size_t got = c.data.empty() ? size : inner(buffer, size);
          taken += got;
          return got;
        });
    std::optional<rt::RunError> failure;
    try {
      read_config_lines(reader);
    } catch (const rt::RunError& error) {
      failure = error;
    }
    EXPECT_LE(taken, kMostConfigBytes + 1);
    EXPECT_EQ(failure ? failure->number() : 0, c.expected);
    if (!failure || c.expected != rt::kOutOfStringSpace) continue;
    EXPECT_EQ(failure->place().operation, rt::Operation::kReadLine);
    EXPECT_EQ(failure->place().detail, c.failing_line);
    EXPECT_EQ(failure->reason(), "the configuration is over 1 MiB before its sixth line ends");
  }
}

}  // namespace
}  // namespace quilmb::stats

namespace quilmb::stats {
namespace {

// How each line ended, as the check of a board tells it; a CR LF split
// between two reads is still one end.
TEST(ConfigLines, EachLineTellsHowItEnded) {
  ConfigLineReader reader(source_of("ab\r\ncd\ref\n\rg\r\r\n\rlast\x1a"));
  std::vector<std::pair<std::string, LineEnd>> seen;
  read_config_lines(
      reader, [&](int, const std::string& line, LineEnd end) { seen.emplace_back(line, end); });
  const std::vector<std::pair<std::string, LineEnd>> expected = {
      {"ab", LineEnd::kCrLf}, {"cd", LineEnd::kCr}, {"ef\n\rg", LineEnd::kCr},
      {"", LineEnd::kCrLf},   {"", LineEnd::kCr},   {"last", LineEnd::kEndOfData}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace quilmb::stats
