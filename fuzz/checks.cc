/*
 * Judges the program's answers by setting two routes to the same answer against each other, so no
 * expected results are stored. Configuration lines are read whole and byte by byte and then
 * matched against the raw data; numbers are read again in altered spellings; dates are classed by
 * the rules, the fast path and the scan's tally; the bulletin is laid out with and without
 * colours. A RunError becomes a value that can be compared, and passes only where its stage may
 * raise it. The pipeline check runs its stages in order, and an accepted stop ends it early as a
 * pass.
 */
#include "checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "bulletin/colours.h"
#include "bulletin/colours_testing.h"
#include "bulletin/layout.h"
#include "rt/error.h"
#include "stats/age.h"
#include "stats/config.h"
#include "stats/read_number.h"
#include "stats/scan.h"
#include "stats/shares.h"
#include "stats/tally.h"

namespace quilmb::testing {

namespace {

// One for each field that check_config_lines compares; a successful read gives exactly this many
// lines.
constexpr std::size_t kLines = 6;

// Makes arbitrary bytes printable for a message. The backslash is escaped too, so that a byte
// shown as \x1A cannot be mistaken for those four characters in the input.
std::string shown(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && byte != '\\') {
      text += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
  }
  return text;
}

// ---- Configuration lines

stats::ConfigLineReader::Source source_of(std::string_view input, std::size_t chunk) {
  // The closure carries its own position and only a view of the input, so the bytes must outlive
  // the reader, and a second reading needs a new source. It returns 0 once the input is used up.
  return [input, chunk, at = std::size_t{0}](char* buffer, std::size_t size) mutable {
    const std::size_t n = std::min({size, chunk, input.size() - at});
    std::memcpy(buffer, input.data() + at, n);
    at += n;
    return n;
  };
}

// The lines read before the stop, and the error's number, or 0 when all six were read. Equality
// covers both, so two readings agree only if they also stop alike.
struct LinesRead {
  std::vector<std::string> lines;
  int error = 0;
  bool operator==(const LinesRead&) const = default;
};

// Lines read before an error are kept, so their number tells which line failed.
LinesRead read_lines(std::string_view input, std::size_t chunk) {
  stats::ConfigLineReader reader(source_of(input, chunk));
  LinesRead read;
  try {
    while (read.lines.size() < kLines) read.lines.push_back(reader.next_line());
  } catch (const rt::RunError& error) {
    read.error = error.number();
  }
  return read;
}

// The data the lines come from: NUL bytes dropped, cut at the first Ctrl-Z.
std::string line_data(std::string_view input) {
  std::string data;
  for (const char byte : input) {
    if (byte == '\x1a') break;
    if (byte != '\0') data += byte;
  }
  return data;
}

// The lines must be the data cut at each line end, CR or CR LF, where a CR
// right after a LF belongs to the line.
Broken lines_rebuild_data(const LinesRead& read, const std::string& data) {
  // Walks the data with one cursor. For "a\r\nb" the line "a" moves it to 1, the line end to 3,
  // and the line "b" to 4, the end.
  std::size_t at = 0;
  for (std::size_t i = 0; i < read.lines.size(); ++i) {
    const std::string& line = read.lines[i];
    const std::string where = "line " + std::to_string(i + 1) + " \"" + shown(line) + "\"";
    if (data.compare(at, line.size(), line) != 0) return where + " is not the next data";
    for (std::size_t k = 0; k < line.size(); ++k) {
      // A CR as the line's first byte has no LF before it within the line, so it counts as a line
      // end.
      if (line[k] == '\r' && (k == 0 || line[k - 1] != '\n')) return where + " holds a line end";
    }
    at += line.size();
    if (at == data.size()) continue;
    if (data[at] != '\r') return where + " ended before a line end";
    ++at;
    if (at < data.size() && data[at] == '\n') ++at;
  }
  // Only this error claims that the data ran out; another error may leave data behind.
  if (read.error == rt::kInputPastEndOfFile && at != data.size()) {
    return "Input past end of file with data left";
  }
  return std::nullopt;
}

// ---- Number-reading rule

struct NumberRead {
  // The value is kept as its bits, so that 0 and -0 differ and a NaN would equal itself, which
  // comparing floats would not give.
  std::uint32_t bits = 0;
  int error = 0;
  bool operator==(const NumberRead&) const = default;
};

NumberRead number_of(std::string_view text) {
  try {
    return {std::bit_cast<std::uint32_t>(stats::read_number(text)), 0};
  } catch (const rt::RunError& error) {
    return {0, error.number()};
  }
}

std::string described(const NumberRead& read) {
  if (read.error != 0) return "error " + std::to_string(read.error);
  return std::to_string(std::bit_cast<float>(read.bits));
}

// Changes ASCII letters only, whatever the locale; other bytes of the input must stay as they are.
std::string with_ascii_case(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// ---- The pipeline

constexpr std::size_t kFramedRows = 19;  // the frame from its top to its bottom
constexpr std::size_t kFramedWidth = 79;
constexpr std::size_t kFirstClassRow = 5;  // within the framed rows, from 0
constexpr std::size_t kCountColumn = 19;   // six columns, right-aligned

// The plain bulletin: the top line, the 19 framed rows of 79 bytes, the
// footer and the bottom line, each ended by CR LF. Gives the class counts
// that the rows show.
Broken plain_layout(const std::string& plain, const stats::ConfigLines& config,
                    std::array<long, stats::kClassCount>& counts) {
  std::size_t at = 0;
  // Moves the cursor even when the line differs, so a caller must give up on false. The second
  // comparison runs only after the first has matched, which keeps its start within the text.
  const auto take_line = [&](std::string_view line) {
    const bool same = plain.compare(at, line.size(), line) == 0 &&
                      plain.compare(at + line.size(), 2, "\r\n") == 0;
    at += line.size() + 2;
    return same;
  };
  if (!take_line(config.top_line)) return "top line differs";
  for (std::size_t row = 0; row < kFramedRows; ++row) {
    const std::string framed = plain.substr(std::min(at, plain.size()), kFramedWidth);
    if (!take_line(framed) || framed.size() != kFramedWidth || framed[0] != ' ' ||
        std::string_view("\xB3\xC3\xC0\xDA").find(framed[1]) == std::string_view::npos ||
        std::string_view("\xB3\xB4\xD9\xBF").find(framed.back()) == std::string_view::npos) {
      return "framed row " + std::to_string(row + 2) + " is not 79 bytes in its frame: " +
             shown(framed);
    }
    if (row >= kFirstClassRow && row < kFirstClassRow + stats::kClassCount) {
      // Blanks may only lead: "    41" reads as 41, while "   41 " is refused because a blank
      // follows the first digit.
      const std::string digits = framed.substr(kCountColumn, 6);
      const std::size_t first = digits.find_first_not_of(' ');
      if (first == std::string::npos ||
          digits.find_first_not_of("0123456789", first) != std::string::npos) {
        return "count \"" + shown(digits) + "\" in row " + std::to_string(row + 2);
      }
      counts[row - kFirstClassRow] = std::stol(digits.substr(first));
    }
  }
  // Matched from the back, since the footer's length is not known. The leading CR LF is the
  // footer's own line end, so what remains in front must be the footer alone.
  const std::string ending = "\r\n" + config.bottom_line + "\r\n";
  const std::string_view rest = std::string_view(plain).substr(std::min(at, plain.size()));
  if (rest.size() < ending.size() || !rest.ends_with(ending)) return "bottom line differs";
  const std::string_view footer = rest.substr(0, rest.size() - ending.size());
  if (footer.find_first_of("\r\n") != std::string_view::npos) return "footer is not one line";
  return std::nullopt;
}

// A position past the end reads as 0, so an input shorter than the header still makes a board.
std::uint8_t byte_at(std::string_view input, std::size_t at) {
  return at < input.size() ? static_cast<std::uint8_t>(input[at]) : 0;
}

// The configuration is a copy, but the dates are views into the input, which must outlive them.
struct BoardBytes {
  std::string config;
  stats::Today today;
  std::vector<std::string_view> dates;  // record 1 first
};

BoardBytes board_of(std::string_view input) {
  constexpr std::size_t kHeader = 5;
  constexpr std::size_t kDateBytes = 8;
  BoardBytes board;
  const std::string_view rest = input.substr(std::min(input.size(), kHeader));
  // Low byte first. The added 1 lets the configuration take all of the rest and avoids a division
  // by zero when there is none: bytes 16 and 1 give 272, and with 100 bytes left 272 % 101 makes
  // 70.
  const std::size_t config_length = (byte_at(input, 0) | byte_at(input, 1) << 8) % (rest.size() + 1);
  board.config = rest.substr(0, config_length);
  stats::DatePieces today;
  // Month 0, day 0 and days such as 31 February are let through on purpose of coverage: today's
  // date need not be a real one.
  today.month = byte_at(input, 2) % 13;
  today.day = byte_at(input, 3) % 32;
  today.year = byte_at(input, 4) % 100;
  board.today = stats::Today{stats::day_number(today), today.year};
  // A tail of fewer than 8 bytes is dropped.
  for (std::string_view users = rest.substr(config_length); users.size() >= kDateBytes;
       users.remove_prefix(kDateBytes)) {
    board.dates.push_back(users.substr(0, kDateBytes));
  }
  return board;
}

// A USERS.DAT of those last-call dates, each record filled around its date.
std::string users_file_of(const std::vector<std::string_view>& dates) {
  // The filler is neither a digit nor a blank nor a NUL, so a tally that read beside the date
  // would meet bytes that no date of digits holds.
  std::string records(dates.size() * stats::kRecordSize, '\xDB');
  for (std::size_t r = 0; r < dates.size(); ++r) {
    records.replace(r * stats::kRecordSize + stats::kLastCallOffset, dates[r].size(), dates[r]);
  }
  return records;
}

// A bulletin's bytes, or the error its layout stopped with.
struct Layout {
  std::string bytes;
  std::optional<rt::RunError> error;
  std::string stop;  // the error's number and place
};

// Catches the error rather than letting it pass, so that both layouts run and their stops can be
// compared before either is judged.
Layout layout_of(const stats::ConfigLines& config, const stats::AgeStats& stats,
                 const bulletin::BulletinColours& colours) {
  try {
    return {bulletin::bulletin_bytes(config, stats, colours), std::nullopt, ""};
  } catch (const rt::RunError& error) {
    return {"", error, std::to_string(error.number()) + " at " + rt::place_text(error.place())};
  }
}

// Gives nothing for an expected error, so a caller that returns this result ends its check as
// passed.
Broken allowed(const rt::RunError& error, const std::set<int>& numbers, std::string_view stage) {
  if (numbers.count(error.number()) != 0) return std::nullopt;
  return std::string(stage) + " stopped with error " + std::to_string(error.number()) + " at " +
         rt::place_text(error.place());
}

}  // namespace

Broken check_config_lines(std::string_view input) {
  const LinesRead whole = read_lines(input, input.size() + 1);
  if (whole.error != 0 && whole.error != rt::kInputPastEndOfFile &&
      whole.error != rt::kIllegalFunctionCall) {
    return "error " + std::to_string(whole.error);
  }
  // One byte at a time puts a buffer's end between every two bytes, also between the CR and LF of
  // one line end.
  if (read_lines(input, 1) != whole) return "read byte by byte, the lines differ";
  if (Broken broken = lines_rebuild_data(whole, line_data(input))) return broken;

  stats::ConfigLineReader reader(source_of(input, input.size()));
  try {
    const stats::ConfigLines config = stats::read_config_lines(reader);
    const std::vector<std::string> fields = {config.bbs_name,      config.config_line2,
                                             config.users_path,    config.bulletin_base,
                                             config.top_line,      config.bottom_line};
    // The fields are listed in the order of the lines in the file; the comparison depends on it.
    if (whole.error != 0 || fields != whole.lines) return "fields differ from the lines";
  } catch (const rt::RunError& error) {
    // The stop must name the line that failed: after two good lines, the detail must be 3.
    const rt::Place& place = error.place();
    if (error.number() != whole.error || place.operation != rt::Operation::kReadLine ||
        place.detail != whole.lines.size() + 1) {
      return "configuration stopped at " + rt::place_text(place);
    }
  }
  return std::nullopt;
}

Broken check_read_number(std::string_view input) {
  const NumberRead read = number_of(input);
  const bool two_bytes = input.size() <= 2;
  // Two bytes are too short for a number that overflows, so there only a type mismatch is
  // accepted.
  if (read.error != 0 && read.error != rt::kTypeMismatch &&
      (two_bytes || read.error != rt::kOverflow)) {
    return described(read);
  }
  // Reads a changed spelling that must give the same value or the same error as the input itself.
  const auto differs = [&](std::string_view what, const std::string& other) -> Broken {
    const NumberRead other_read = number_of(other);
    if (other_read == read) return std::nullopt;
    return std::string(what) + ": " + described(read) + " against " + described(other_read);
  };
  if (Broken broken = differs("upper case", with_ascii_case(input, true))) return broken;
  if (Broken broken = differs("lower case", with_ascii_case(input, false))) return broken;
  if (Broken broken = differs("a leading blank", " " + std::string(input))) return broken;
  const std::size_t nul = input.find('\0');
  if (nul != std::string_view::npos) {
    if (Broken broken = differs("cut at the NUL", std::string(input.substr(0, nul)))) {
      return broken;
    }
  }
  if (two_bytes && read.error == 0) {
    const float value = std::bit_cast<float>(read.bits);
    // Two bytes hold at most one decimal, so the value must survive rounding to tenths: ".5" gives
    // 5 tenths and comes back as 0.5. A NaN fails here too, as it equals nothing.
    const double tenths = std::round(double{value} * 10);
    if (std::fabs(value) > 99 || static_cast<float>(tenths / 10) != value) {
      return "two bytes read as " + described(read);
    }
    const bool digits = input.size() == 2 && std::isdigit(static_cast<unsigned char>(input[0])) &&
                        std::isdigit(static_cast<unsigned char>(input[1]));
    if (digits && value != (input[0] - '0') * 10 + (input[1] - '0')) {
      return "two digits read as " + described(read);
    }
  }
  return std::nullopt;
}

Broken check_pipeline(std::string_view input) {
  const BoardBytes board = board_of(input);
  stats::ConfigLines config;
  try {
    stats::ConfigLineReader reader(source_of(board.config, board.config.size()));
    config = stats::read_config_lines(reader);
  } catch (const rt::RunError& error) {
    return allowed(error, {rt::kInputPastEndOfFile, rt::kIllegalFunctionCall}, "configuration");
  }

  stats::AgeStats stats;
  const std::size_t user_count = board.dates.size();
  stats.user_count = static_cast<float>(user_count);
  // The scan classes dates of digits by a fast path of its own; it must
  // agree with the rules, record by record, and stop where they stop.
  const stats::DigitDateClassifier fast(board.today.day_number, board.today.year);
  stats::ClassTally by_rules{};
  std::optional<std::string> rules_stop;
  // Starts at record 2, whose date is at index 1, and ends at the first record the rules refuse.
  for (std::size_t r = 2; r <= user_count && !rules_stop; ++r) {
    const std::string_view date = board.dates[r - 1];
    try {
      const int rule_class = stats::record_class(board.today, date, r);
      const int fast_class = fast.class_of(date.data());
      // Class 0 from the fast path is no answer and is let pass; any other class must be the
      // rules' own.
      if (fast_class != 0 && fast_class != rule_class) {
        return "the fast path puts \"" + shown(date) + "\" in class " +
               std::to_string(fast_class);
      }
      ++by_rules[rule_class];
    } catch (const rt::RunError& error) {
      if (Broken broken = allowed(error, {rt::kTypeMismatch}, "scan")) return broken;
      rules_stop = rt::place_text(error.place());
    }
  }
  // The scan's own tally over the records as the file lays them out.
  const std::string records = users_file_of(board.dates);
  stats::ClassTally tally{};
  try {
    // Without this guard, a board of no users would make the unsigned count wrap round.
    if (user_count >= 2) {
      stats::RecordTally(board.today)
          .add(tally, records.data() + stats::kRecordSize, 2, user_count - 1);
    }
  } catch (const rt::RunError& error) {
    // Both must stop at the same place; a tally that stops where the rules did not is reported as
    // well. An agreed stop leaves nothing to lay out.
    if (rules_stop != rt::place_text(error.place())) {
      return "the scan stops at " + rt::place_text(error.place()) + ", the rules at " +
             rules_stop.value_or("no record");
    }
    return std::nullopt;
  }
  if (rules_stop) return "the scan passes the record the rules stop at, " + *rules_stop;
  if (tally != by_rules) return "the scan's tally differs from the rules'";
  stats::set_class_counts(stats, tally);
  double counted = 0;
  for (const float count : stats.class_count) counted += count;
  // Everyone but record 1. No users is a case apart, because the unsigned subtraction would wrap.
  const double expected_total = user_count == 0 ? 0 : static_cast<double>(user_count - 1);
  if (counted != expected_total) {
    return "counts add up to " + std::to_string(counted) + " for " + std::to_string(user_count) +
           " users";
  }

  try {
    stats::compute_shares(stats, config.bbs_name);
  } catch (const rt::RunError& error) {
    return allowed(error, {rt::kIllegalFunctionCall, rt::kOverflow}, "shares");
  }

  const bulletin::BulletinColours colours = bulletin::ansi_colours();
  const Layout ansi = layout_of(config, stats, colours);
  const Layout plain = layout_of(config, stats, bulletin::BulletinColours{});
  // Compared first, so that below the ANSI layout's error speaks for both.
  if (ansi.stop != plain.stop) {
    return "the layouts stop differently: " + ansi.stop + " and " + plain.stop;
  }
  if (ansi.error) return allowed(*ansi.error, {rt::kIllegalFunctionCall, rt::kOverflow}, "layout");

  // The plain bytes are stripped too: the configuration's lines are arbitrary and may themselves
  // hold a colour's bytes, which stripping removes from the ANSI side.
  if (bulletin::without_colours(ansi.bytes, colours) !=
      bulletin::without_colours(plain.bytes, colours)) {
    return "the plain bulletin is not the ANSI one without its colours";
  }
  std::array<long, stats::kClassCount> counts{};
  if (Broken broken = plain_layout(plain.bytes, config, counts)) return broken;
  long shown_total = 0;
  for (int k = 0; k < stats::kClassCount; ++k) {
    if (counts[k] != stats.class_count[k]) return "class " + std::to_string(k + 1) + " shows " +
                                                   std::to_string(counts[k]);
    shown_total += counts[k];
  }
  if (shown_total != expected_total) return "the bulletin's counts do not add up";
  return std::nullopt;
}

}  // namespace quilmb::testing
