/*
 * Builds a bulletin as one byte string, row by row, from the configuration and the computed
 * statistics. bulletin_bytes numbers the rows and calls a builder for each; the same code serves
 * both bulletins, because empty colour strings add no bytes. Colours carry over from row to row:
 * the divided frame lines set none and take the blue that the row above ends with, so a title,
 * heading or class row that ended in another colour would recolour the frame below it.
 */
#include "bulletin/layout.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "rt/arith.h"
#include "rt/error.h"
#include "rt/format.h"

namespace quilmb::bulletin {

namespace {

using rt::blank_run;
using rt::char_run;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kVertical = "\xB3";
constexpr std::string_view kHorizontal = "\xC4";
constexpr std::string_view kBarCharacter = "\xDF";
// The last column of a class row is 51 wide: 8 bytes for the share with its "% ", then 43 for the
// bar.
constexpr int kBarArea = 43;

constexpr std::array<std::string_view, stats::kClassCount> kClassLabels = {
    "  less than 30  ", "    30 to 60    ", "    60 to 90    ", "    90 to 120   ",
    "   120 to 150   ", "   150 to 180   ", "   180 to 210   ", "   210 to 240   ",
    "   240 to 270   ", "   270 to 300   ", "   300 to 330   ", "   330 to 360   ",
    "   360 and up   ",
};

// A frame line: 16, 7 and 51 horizontal lines between its two ends and
// dividers, as under the title, under the headings and at the bottom.
std::string divided_frame(std::string_view left, std::string_view divider, std::string_view right) {
  // One blank, 4 frame characters and 16 + 7 + 51 horizontal lines make 79 bytes, the width of
  // rows 2 to 20 without colours.
  std::string row = " ";
  row += left;
  row += char_run(16, kHorizontal);
  row += divider;
  row += char_run(7, kHorizontal);
  row += divider;
  row += char_run(51, kHorizontal);
  row += right;
  return row;
}

// The title text takes 26 of the 76 bytes between the frame ends, which leaves 50 for the indent,
// the name and the blanks after the title. For "Harbour", 7 bytes with an indent of 21, those
// blanks are 50 - 7 - 21 = 22.
std::string title_row(const stats::ConfigLines& config, const stats::AgeStats& stats,
                      const BulletinColours& c) {
  const int length = rt::text_length(config.bbs_name);
  try {
    std::string row = " ";
    row += kVertical;
    row += blank_run(rt::to_int16(stats.title_indent));
    row += c.esc_cyan;
    row += config.bbs_name;
    row += c.esc_white;
    row += " presents MORVENTHALISCOPE";
    row += blank_run(rt::to_int16(double{kLongestBoardName} - length - double{stats.title_indent}));
    row += c.esc_blue;
    row += kVertical;
    return row;
  } catch (rt::RunError& error) {
    // A name too long for the title leaves it no room on either side.
    if (length > kLongestBoardName) {
      // At 51 bytes the two blank counts would add up to -1. The explanation is added to the error
      // in flight, and the bare throw passes that same object on.
      error.explained_as(rt::Explanation::kBoardNameTooLong, {{"length", std::to_string(length)}});
    }
    throw;
  }
}

std::string heading_row(const BulletinColours& c) {
  std::string row = " ";
  row += kVertical;
  row += c.esc_yellow;
  row += "    Days Ago    ";
  row += c.esc_blue;
  row += kVertical;
  row += c.esc_yellow;
  row += " Users ";
  row += c.esc_blue;
  row += kVertical;
  row += blank_run(17);
  row += c.esc_yellow;
  row += "% of Total Users";
  row += blank_run(18);
  row += c.esc_blue;
  row += kVertical;
  return row;
}

std::string class_row(int k, const stats::AgeStats& stats, const BulletinColours& c) {
  const std::size_t i = static_cast<std::size_t>(k - 1);
  // Odd classes are green and even ones magenta, except the last: 13 is odd but takes magenta,
  // like 12.
  const std::string& bar_colour = k % 2 == 1 && k < stats::kClassCount ? c.esc_green : c.esc_magenta;
  std::string row = " ";
  row += kVertical;
  row += c.esc_cyan;
  row += class_label(k);
  row += c.esc_blue;
  row += kVertical;
  const std::string digits = rt::trim_leading_blanks(rt::number_text(stats.class_count[i]));
  // Must come before the padding: seven digits would ask for 6 - 7 = -1 blanks, and here the error
  // can still name the class and its count.
  if (rt::text_length(digits) > 6) {
    rt::fail(rt::kIllegalFunctionCall, rt::Explanation::kClassTooLarge,
             {{"label", class_name(k)},
              {"count", std::to_string(static_cast<long long>(stats.class_count[i]))}});
  }
  // Right-aligns the count: an 8 gets 5 blanks before it and one after, 7 bytes in all.
  row += blank_run(6 - rt::text_length(digits));
  row += c.esc_white;
  row += digits;
  row += ' ';
  row += c.esc_blue;
  row += kVertical;
  row += c.esc_red;
  row += rt::format_share(stats.class_share[i]);
  row += "% ";
  const int bar_width = rt::to_int16(stats.bar_length[i]);
  row += bar_colour;
  row += char_run(bar_width, kBarCharacter);
  // A bar of 42 leaves 1 blank, which keeps the closing line in column 79; a bar over 43 would
  // make this count negative.
  row += blank_run(kBarArea - bar_width);
  row += c.esc_blue;
  row += kVertical;
  return row;
}

}  // namespace

// k has to be 1 to 13, as the index is not checked. The view points at a literal, so it stays
// valid for the whole program.
std::string_view class_label(int k) { return kClassLabels[static_cast<std::size_t>(k - 1)]; }

std::string class_name(int k) {
  const std::string_view label = class_label(k);
  // In "  less than 30  " the first byte that is no blank is at 2 and the last at 13, so 13 - 2 +
  // 1 = 12 bytes are kept.
  const std::size_t first = label.find_first_not_of(' ');
  return std::string(label.substr(first, label.find_last_not_of(' ') - first + 1));
}

std::string bulletin_bytes(const stats::ConfigLines& config, const stats::AgeStats& stats,
                           const BulletinColours& c) {
  std::string bytes;
  int row_number = 0;
  // Takes the row as a function rather than a string, so that it is built inside at_operation and
  // a failure carries its row number. The number goes up first, so rows count from 1.
  const auto add = [&](const std::function<std::string()>& row) {
    ++row_number;
    bytes += rt::at_operation(rt::Operation::kBuildRow, row_number, row);
    bytes += kLineEnd;
  };
  add([&] { return c.esc_white + config.top_line; });
  add([&] { return " " + c.esc_blue + "\xDA" + char_run(76, kHorizontal) + "\xBF"; });
  add([&] { return title_row(config, stats, c); });
  add([] { return divided_frame("\xC3", "\xC2", "\xB4"); });
  add([&] { return heading_row(c); });
  add([] { return divided_frame("\xC3", "\xC5", "\xB4"); });
  // Six rows come before these, so class k stands on row 6 + k. Capturing k by reference works
  // because add builds the row before it returns.
  for (int k = 1; k <= stats::kClassCount; ++k) add([&] { return class_row(k, stats, c); });
  add([] { return divided_frame("\xC0", "\xC1", "\xD9"); });
  add([&] { return blank_run(16) + c.esc_dark_grey + "QuilMB v1.0 * Oskadun Software * (555) 301-4826"; });
  add([&] { return c.esc_white + config.bottom_line; });
  return bytes;
}

}  // namespace quilmb::bulletin
