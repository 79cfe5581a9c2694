#include "check/check.h"

#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "bulletin/colours.h"
#include "bulletin/layout.h"
#include "bulletin/writer.h"
#include "rt/cp437.h"
#include "rt/error.h"
#include "rt/format.h"
#include "rt/report.h"
#include "rt/safe_text.h"
#include "stats/age.h"
#include "stats/config.h"
#include "stats/record_blocks.h"
#include "stats/scan.h"
#include "stats/stages.h"
#include "system/clock.h"
#include "system/identity.h"
#include "system/read_file.h"
#include "system/replacement.h"

namespace quilmb::check {

namespace {

using rt::RunError;
using rt::Stage;

constexpr std::size_t kDatesShown = 5;

std::string quoted(std::string_view bytes) { return "\"" + rt::safe_text(bytes) + "\""; }

// A value as the bulletins write numbers, without the sign's blank.
std::string number(float value) { return rt::trim_leading_blanks(rt::number_text(value)); }

std::string byte_count(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string_view end_text(stats::LineEnd end) {
  switch (end) {
    case stats::LineEnd::kCrLf:
      return "CR LF";
    case stats::LineEnd::kCr:
      return "CR";
    case stats::LineEnd::kEndOfData:
      return "the end of the file";
  }
  return "";
}

// The account, and the first failure in the run's order: the run's outcome.
class Account {
 public:
  explicit Account(rt::Output& out) : out_(out) {}

  void line(std::string_view text) {
    out_.write(text);
    out_.write("\n");
  }

  // Runs a step of the run in its stage; a failure is told, kept when it is
  // the first, and returned.
  template <typename Step>
  std::optional<RunError> step(Stage stage, std::string_view indent, Step&& body) {
    try {
      rt::in_stage(stage, body);
      return std::nullopt;
    } catch (const RunError& error) {
      std::string explanation = rt::explanation_text(error);
      explanation.pop_back();
      line(std::string(indent) + "fails: " + rt::report_line(error));
      line(std::string(indent) + "  " + explanation);
      if (!first_failure_) first_failure_ = error;
      return error;
    }
  }

  int outcome() const { return first_failure_ ? first_failure_->number() : 0; }
  const std::optional<RunError>& first_failure() const { return first_failure_; }

 private:
  rt::Output& out_;
  std::optional<RunError> first_failure_;
};

void note_config_line(Account& account, int number, const std::string& text, stats::LineEnd end) {
  account.line("  line " + std::to_string(number) + ": " + byte_count(text.size()) + ", ended by " +
               std::string(end_text(end)) + ": " + quoted(text));
  const bool line_feeds = text.find('\n') != std::string::npos;
  if (line_feeds) {
    const std::string_view run_together =
        end != stats::LineEnd::kEndOfData
            ? "the LF bytes are part of it and the lines after it run together"
        : number == 1 ? "the whole file is this one line"
                      : "the rest of the file is this one line";
    account.line("    warning: LF line ends: only CR ends a line, so " + std::string(run_together) +
                 "; save the file with CR LF line ends");
  }
  if (looks_like_utf8(text)) {
    account.line("    warning: bytes that look like UTF-8: callers see the line as \"" +
                 as_callers_see(text) + "\"");
  }
  // A line 1 that holds the lines after it is long for that reason alone.
  if (number == 1 && !line_feeds && text.size() > std::size_t{bulletin::kLongestBoardName}) {
    account.line("    warning: the board name is over " + std::to_string(bulletin::kLongestBoardName) +
                 " bytes: the bulletins' title row cannot hold it");
  }
}

// Dates listed by what the run does with each: how many, the first few.
// A board may hold millions of them, so a verdict is only worked out for the
// dates shown.
class DateListing {
 public:
  template <typename Verdict>
  void add(std::uint64_t record, std::string_view date, const Verdict& verdict) {
    ++count_;
    if (!full()) {
      shown_.push_back("    record " + std::to_string(record) + ": " + quoted(date) + " " +
                       verdict());
    }
  }

  bool full() const { return shown_.size() >= kDatesShown; }

  // The heading says what the dates are ("a date that ..."), and how the
  // run reads them.
  void tell(Account& account, std::string_view dates, std::string_view how) const {
    account.line("  " + std::to_string(count_) + (count_ == 1 ? " record has " : " records have ") +
                 std::string(dates) + "; " + std::string(how) +
                 (count_ > shown_.size() ? ", the first " + std::to_string(shown_.size()) : "") +
                 ":");
    for (const std::string& text : shown_) account.line(text);
  }

  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
  std::vector<std::string> shown_;
};

// What the pieces of a date read as, and the class the run counts it in.
std::string counted_as(const stats::Today& today, std::string_view date, std::uint64_t record) {
  const stats::DatePieces pieces = stats::read_date_pieces(date);
  return "read as month " + number(pieces.month) + ", day " + number(pieces.day) + ", year " +
         number(pieces.year) + ": counted in " +
         bulletin::class_name(stats::record_class(today, date, record));
}

// The records of the user file, in file order: bytes over the last whole
// record, which the run leaves out; dates of digits that are no calendar
// date, which it counts as they stand; and dates that are not three pairs of
// digits, each read by the number-reading rule, which counts it or stops the
// run.
void note_records(Account& account, std::string_view users_name, const stats::Today& today,
                  int this_year) {
  system::ReadFile file = system::ReadFile::open(users_name);
  const std::uint64_t length = file.length();
  const std::uint64_t records = length / stats::kRecordSize;
  if (const std::uint64_t over = length % stats::kRecordSize; over != 0) {
    account.line("  warning: " + byte_count(length) +
                 " are not a whole number of records of 256 bytes: the run counts " +
                 std::to_string(records) + (records == 1 ? " record" : " records") +
                 " and leaves out the last " + byte_count(over));
  }
  DateListing odd, uncalendared;
  std::optional<std::string> stopping;  // the record and the message it stops the run with
  const auto note_date = [&](std::uint64_t record, std::string_view date) {
    if (stats::is_digit_date(date.data())) {
      const int year = stats::record_year(stats::two_digit_value(date[6], date[7]), this_year);
      if (!stats::is_calendar_date(stats::two_digit_value(date[0], date[1]),
                                   stats::two_digit_value(date[3], date[4]), year)) {
        uncalendared.add(record, date, [&] { return counted_as(today, date, record); });
      }
      return;
    }
    // Whether the run stops at this date matters until the first such date
    // is found, and for the dates shown.
    std::optional<std::string_view> stops_with;
    if (!stopping || !odd.full()) {
      try {
        stats::record_class(today, date, record);
      } catch (const RunError& error) {
        stops_with = rt::error_message(error.number());
        if (!stopping) stopping = std::to_string(record) + ": " + std::string(*stops_with);
      }
    }
    odd.add(record, date, [&] {
      return stops_with ? "stops the run: " + std::string(*stops_with)
                        : counted_as(today, date, record);
    });
  };
  // The run looks at no record past the last its record counter reaches.
  const std::uint64_t scanned = stats::last_record_scanned(records);
  if (scanned >= 2) {
    stats::RecordBlocks(file).read(
        2, scanned - 1, [&](const char* block, std::uint64_t first, std::uint64_t count) {
          for (std::uint64_t i = 0; i < count; ++i) {
            note_date(first + i,
                      std::string_view(stats::last_call_date(block, i), stats::kDateLength));
          }
        });
  }
  if (uncalendared.count() > 0) {
    uncalendared.tell(account,
                      "a date of digits that is no calendar date (a month of 00 or over 12, a day"
                      " of 00 or past the month's end)",
                      "the run counts each as it stands, months as 30 days");
  }
  if (odd.count() == 0) {
    account.line("  every date is three pairs of digits");
    return;
  }
  odd.tell(account, "a date that is not three pairs of digits",
           "each is read by the number-reading rule (blanks and letters read as 0)");
  if (stopping) account.line("  the run stops at record " + *stopping);
}

void note_users(Account& account, const stats::AgeStats& counts) {
  account.line("  user count " + std::to_string(static_cast<std::uint64_t>(counts.user_count)) +
               " (every record, the first included; the shares are of this count);"
               " by days since the last call:");
  for (int k = 1; k <= stats::kClassCount; ++k) {
    account.line("    " + bulletin::class_name(k) + ": " +
                 std::to_string(static_cast<std::uint64_t>(counts.class_count[k - 1])));
  }
}

// A bulletin's name, the file it resolves to, whether it would be replaced
// or created, and the bytes it would get, built and then let go.
void note_bulletin(Account& account, Stage stage, const std::string& name,
                   const stats::ConfigLines& config, const stats::AgeStats* counts,
                   const bulletin::BulletinColours& colours) {
  account.line("bulletin " + quoted(name));
  if (account.first_failure()) account.line("  not reached: the run stops before it");
  account.step(stage, "  ", [&] {
    const system::ReplacementTarget target = system::Replacement::probe(name);
    account.line("  resolves to " + quoted(target.path) + ": would be " +
                 (target.exists ? "replaced" : "created"));
    if (counts == nullptr) return;
    const std::string bytes = bulletin::bulletin_bytes(config, *counts, colours);
    account.line("  " + byte_count(bytes.size()));
  });
}

}  // namespace

bool looks_like_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t more = lead >= 0xC2 && lead <= 0xDF   ? 1
                             : lead >= 0xE0 && lead <= 0xEF ? 2
                             : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                            : 0;
    if (more == 0 || i + more >= bytes.size()) continue;
    bool continued = true;
    for (std::size_t j = 1; j <= more; ++j) {
      continued = continued && (static_cast<unsigned char>(bytes[i + j]) & 0xC0) == 0x80;
    }
    if (continued) return true;
  }
  return false;
}

std::string as_callers_see(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) rt::append_cp437_glyph(text, static_cast<std::uint8_t>(byte));
  return text;
}

namespace {

// Whom root's run becomes, and why.
std::string board_user_text(const system::BoardUser& user) {
  const std::string ids =
      "user " + std::to_string(user.user) + ", group " + std::to_string(user.group);
  return "runs as " + (user.name.empty() ? ids : quoted(user.name) + " (" + ids + ")") +
         ", the owner of " +
         (user.decided_by == "." ? std::string("the board directory") : quoted(user.decided_by)) +
         ": root's run reads and writes only what that user may";
}

// The user file, the shares and the bulletins, after a configuration read whole.
void check_the_rest(Account& account, const stats::ConfigLines& config) {
  const std::string users_name = stats::users_file_name(config.users_path);
  account.line("user file " + quoted(users_name));
  stats::AgeStats counts;
  const std::optional<RunError> scan_failure = account.step(Stage::kScan, "  ", [&] {
    counts = stats::scan_stage(config);
    account.line("  resolves to " + quoted(system::host_path(users_name)) + ": readable");
    note_users(account, counts);
    if (stats::shows_no_users(counts)) {
      account.line(
          "  warning: no user record: the bulletins would show no users (the first record is"
          " never counted)");
    }
  });
  // The dates are told when the file could be read, even if the scan stopped on one.
  if (!scan_failure || scan_failure->place().operation == rt::Operation::kDatePiece) {
    account.step(Stage::kScan, "  ", [&] {
      const int this_year = std::stoi(system::system_date_text().substr(6));
      note_records(account, users_name, stats::today_from_clock(), this_year);
    });
  }
  const bool counted = !scan_failure && !account.step(Stage::kShares, "  ",
                                                      [&] { stats::shares_stage(counts, config); });

  const stats::AgeStats* built = counted ? &counts : nullptr;
  if (config.bulletin_base.empty()) {
    account.line("line 4 is empty: the bulletins are " + quoted(bulletin::ansi_bulletin_name("")) +
                 " and " + quoted(bulletin::plain_bulletin_name("")) + " in this directory");
  }
  note_bulletin(account, Stage::kAnsiBulletin, bulletin::ansi_bulletin_name(config.bulletin_base),
                config, built, bulletin::ansi_colours());
  note_bulletin(account, Stage::kPlainBulletin, bulletin::plain_bulletin_name(config.bulletin_base),
                config, built, {});
}

// The account of the whole board; returns the run's outcome.
int account_for_board(rt::Output& out, const cli::BoardPlace& place) {
  Account account(out);
  account.line("quilmb --check: what a run here would do; nothing is written");

  // As the run does, before anything is read.
  std::optional<system::FoundFile> found_config;
  const bool as_the_run = !account.step(Stage::kRun, "", [&] {
    system::EnteredBoard board = system::enter_board(place, stats::kConfigName);
    if (board.user.became) account.line(board_user_text(board.user));
    found_config = std::move(board.config);
  });
  account.line(std::string("configuration ") + stats::kConfigName);
  if (!as_the_run) account.line("  not reached: the run stops before it");
  stats::ConfigLines config;
  const bool config_read = as_the_run && !account.step(Stage::kConfig, "  ", [&] {
    config = stats::config_stage(std::move(found_config),
                                 [&](int number, const std::string& text, stats::LineEnd end) {
                                   note_config_line(account, number, text, end);
                                 });
    account.line("  resolves to " + quoted(system::host_path(stats::kConfigName)) + ": readable");
  });
  if (config_read) check_the_rest(account, config);

  if (const auto& failure = account.first_failure()) {
    account.line("the run would end with " + rt::report_line(*failure) + "; exit status " +
                 std::to_string(failure->number()));
  } else {
    account.line(
        "the run would write both bulletins; exit status 0"
        " (unless the disk fills or a file changes first)");
  }
  out.flush();
  return account.outcome();
}

}  // namespace

int check_board(rt::Output& out, const cli::BoardPlace& place) {
  try {
    return account_for_board(out, place);
  } catch (const std::bad_alloc&) {
    // The check itself ran out of memory: it stops as a run does then.
    const RunError error(rt::kOutOfStringSpace);
    out.write("the check ran out of memory and stops: " + rt::report_line(error) +
              "; exit status " + std::to_string(error.number()) + "\n");
    out.flush();
    return error.number();
  }
}

}  // namespace quilmb::check
