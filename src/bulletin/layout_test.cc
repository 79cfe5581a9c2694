/*
 * Checks the layout against rows worked out byte by byte, plain and with colours, both where a row
 * just fits and where it cannot. config_named and stats_of make the input, with the shares and
 * bars coming from compute_shares itself, and rows_of splits the result. Rows count from 1 in
 * messages and errors but are indexed from 0, so class k, on row 6 + k, is rows[5 + k].
 */
#include "bulletin/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bulletin/colours_testing.h"
#include "rt/error.h"
#include "rt/error_testing.h"
#include "stats/shares.h"

namespace quilmb::bulletin {
namespace {

stats::ConfigLines config_named(std::string bbs_name) {
  stats::ConfigLines config;
  config.bbs_name = std::move(bbs_name);
  config.top_line = "Top of the bulletin";
  config.bottom_line = "Bottom";
  return config;
}

// counts may hold fewer than 13 values, which leaves the later classes as AgeStats starts them;
// more than 13 would run past the array.
stats::AgeStats stats_of(float user_count, std::vector<float> counts, std::string_view name) {
  stats::AgeStats stats;
  stats.user_count = user_count;
  std::copy(counts.begin(), counts.end(), stats.class_count.begin());
  stats::compute_shares(stats, name);
  return stats;
}

std::vector<std::string> rows_of(const std::string& bytes) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  // Two line ends in succession give an empty row, so empty top and bottom lines still count.
  // Bytes after the last CR LF belong to no row and fail the check below.
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    rows.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last CR LF";
  return rows;
}

// These add up to 16 for 17 records, because the first record is in the user count but in no
// class.
const std::vector<float> kSeventeen = {8, 4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};

TEST(Layout, PlainBulletinRowsAndWidths) {
  const auto config = config_named("Harbour");
  const std::string plain = bulletin_bytes(config, stats_of(17, kSeventeen, config.bbs_name), {});
  // Rows 2 to 20 take 19 * 81 = 1539 bytes with their line ends, row 21 takes 63 + 2 = 65, and the
  // line ends of rows 1 and 22 add 4: 1608 in all.
  EXPECT_EQ(plain.size(), 1608 + config.top_line.size() + config.bottom_line.size());
  const auto rows = rows_of(plain);
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows[0], config.top_line);
  for (int r = 2; r <= 20; ++r) EXPECT_EQ(rows[r - 1].size(), 79u) << "row " << r;
  EXPECT_EQ(rows[20], std::string(16, ' ') + "QuilMB v1.0 * Oskadun Software * (555) 301-4826");
  EXPECT_EQ(rows[21], config.bottom_line);
  // 7 bytes of name: 21 blanks before it, 22 after the title text.
  EXPECT_EQ(rows[2], " \xB3" + std::string(21, ' ') + "Harbour presents MORVENTHALISCOPE" +
                         std::string(22, ' ') + "\xB3");
  EXPECT_EQ(rows[4], " \xB3    Days Ago    \xB3 Users \xB3" + std::string(17, ' ') +
                         "% of Total Users" + std::string(18, ' ') + "\xB3");
  // Class 1 of the 17-record example: 8 users, 47.1 per cent, 42 bar cells.
  EXPECT_EQ(rows[6], " \xB3  less than 30  \xB3     8 \xB3  47.1% " + std::string(42, '\xDF') +
                         " \xB3");
  const int bar_cells[13] = {42, 21, 10, 5, 0, 0, 0, 0, 0, 0, 0, 0, 5};
  for (int k = 1; k <= 13; ++k) {
    const std::string& row = rows[5 + k];
    EXPECT_EQ(std::count(row.begin(), row.end(), '\xDF'), bar_cells[k - 1]) << "class " << k;
    // The bar area starts at 35: 1 blank, 3 vertical lines, 16 bytes of label, 7 of count and 8 of
    // share come before it.
    EXPECT_EQ(row.substr(35, 43), std::string(bar_cells[k - 1], '\xDF') +
                                      std::string(43 - bar_cells[k - 1], ' '));
  }
  EXPECT_EQ(rows[1], " \xDA" + std::string(76, '\xC4') + "\xBF");
  EXPECT_EQ(rows[19].substr(0, 2), " \xC0");
  // After the blank and the corner, 16 lines put the first divider at 18; 7 more put the second at
  // 26, and 51 more the right corner at 78.
  EXPECT_EQ(rows[19][18], '\xC1');
  EXPECT_EQ(rows[19][26], '\xC1');
  EXPECT_EQ(rows[19][78], '\xD9');
}

TEST(Layout, AnsiBulletinIsThePlainOneWithColours) {
  const auto config = config_named("Harbour");
  const auto stats = stats_of(17, kSeventeen, config.bbs_name);
  const BulletinColours colours = ansi_colours();
  const std::string ansi = bulletin_bytes(config, stats, colours);
  const std::string plain = bulletin_bytes(config, stats, {});
  // 100 colour strings of 5 bytes and 4 of 7 bytes, yellow three times and dark grey once, make
  // 528 bytes and the 104 escape bytes counted below.
  EXPECT_EQ(ansi.size(), plain.size() + 528);
  EXPECT_EQ(std::count(ansi.begin(), ansi.end(), '\x1b'), 104);
  EXPECT_EQ(without_colours(ansi, colours), plain);
  const auto rows = rows_of(ansi);
  EXPECT_EQ(rows[6], " \xB3\x1b[36m  less than 30  \x1b[34m\xB3     \x1b[37m" "8 \x1b[34m\xB3\x1b[31m"
                     "  47.1% \x1b[32m" + std::string(42, '\xDF') + " \x1b[34m\xB3");
  // The bar's colour string directly follows the "% " of the share, hence the offset of 2.
  EXPECT_EQ(rows[18].substr(rows[18].find("% ") + 2, 5), "\x1b[35m");  // class 13 is magenta
  EXPECT_EQ(rows[20], std::string(16, ' ') + "\x1b[1;30mQuilMB v1.0 * Oskadun Software * (555) 301-4826");
  EXPECT_EQ(ansi.substr(ansi.size() - 13), "\x1b[37mBottom\r\n");
  for (int r : {4, 6, 20}) EXPECT_EQ(rows[r - 1], rows_of(plain)[r - 1]);
}

TEST(Layout, BoardNameWidths) {
  // The blanks before and after add up to 50 - length, and an odd one goes after the title: a name
  // of 11 leaves 39, split into 19 and 20.
  const struct {
    std::size_t length;
    std::size_t before;
    std::size_t after;
  } cases[] = {{0, 25, 25}, {10, 20, 20}, {11, 19, 20}, {49, 0, 1}, {50, 0, 0}};
  for (const auto& c : cases) {
    const auto config = config_named(std::string(c.length, 'N'));
    const auto rows = rows_of(bulletin_bytes(config, stats_of(2, {1}, config.bbs_name), {}));
    EXPECT_EQ(rows[2], " \xB3" + std::string(c.before, ' ') + config.bbs_name +
                           " presents MORVENTHALISCOPE" + std::string(c.after, ' ') + "\xB3");
  }
}

TEST(Layout, CountsAndEmptyLines) {
  stats::ConfigLines config;  // empty top and bottom lines
  // 999999 is the largest count that fits, filling all six places with no blank before it.
  const auto stats = stats_of(1000000, {999999}, "");
  const std::string plain = bulletin_bytes(config, stats, {});
  EXPECT_EQ(plain.substr(0, 2), "\r\n");
  // These 6 bytes are the last two digits of row 21, its line end, and the line end that is all of
  // the empty row 22.
  EXPECT_EQ(plain.substr(plain.size() - 6), "26\r\n\r\n");
  const auto rows = rows_of(plain);
  EXPECT_EQ(rows[6].substr(19, 7), "999999 ");
  EXPECT_EQ(rows[7].substr(19, 7), "     0 ");
}

TEST(Layout, UserCountOfZeroOrOneWritesZeroShares) {
  // With no records there is nothing to divide by, and a single record is the one that falls in no
  // class; both must still give full-width rows with 0.0 and no bar.
  for (float user_count : {0.0f, 1.0f}) {
    const auto rows = rows_of(bulletin_bytes({}, stats_of(user_count, {}, ""), {}));
    for (int k = 1; k <= 13; ++k) {
      EXPECT_EQ(rows[5 + k].substr(19, 16), "     0 \xB3   0.0% ");
      EXPECT_EQ(rows[5 + k].substr(35, 43), std::string(43, ' '));
    }
  }
}

TEST(Layout, IllegalFunctionCallAtTheRowThatCannotBeLaidOut) {
  const struct {
    std::string bbs_name;
    std::vector<float> counts;
    int row;
  } cases[] = {
      {std::string(51, 'N'), {1}, 3},
      {"Harbour", {1, 1000000}, 8},  // seven digits in class 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    // stats_of runs inside the lambda too, so an error from compute_shares would also be caught
    // here; the checks on operation and row tie the failure to the layout.
    const rt::RunError error = rt::error_of([&] {
      // The user count of 2000000 keeps class 2 at half of all users, so the seventh digit of its
      // count is what the row cannot hold.
      bulletin_bytes(config_named(c.bbs_name), stats_of(2000000, c.counts, c.bbs_name),
                     ansi_colours());
    });
    EXPECT_EQ(error.number(), rt::kIllegalFunctionCall);
    EXPECT_EQ(error.place().operation, rt::Operation::kBuildRow);
    EXPECT_EQ(error.place().detail, c.row);
  }
}

}  // namespace
}  // namespace quilmb::bulletin
