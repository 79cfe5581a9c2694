/*
 * Tells in text what a run here would do. check_board gives run_stages one Account object twice,
 * as the watcher of the stages and as the sink that stands where the bulletins would be written.
 * Its callbacks write their lines as they are called, so the account follows the order of those
 * calls. config_read keeps the bulletins' names and failed keeps that a failure was told;
 * stage_begins reads both later. The exit status is taken from the outcome and not from the text.
 */
#include "check/check.h"

#include <array>
#include <cstdint>
#include <new>
#include <string>

#include "bulletin/colours.h"
#include "bulletin/layout.h"
#include "bulletin/writer.h"
#include "rt/cp437.h"
#include "rt/error.h"
#include "rt/format.h"
#include "rt/report.h"
#include "rt/safe_text.h"
#include "run/outcome.h"
#include "run/stages.h"
#include "run/watcher.h"
#include "stats/age.h"
#include "stats/config.h"
#include "stats/date_survey.h"
#include "stats/open_to_everyone_warning.h"
#include "stats/scan.h"
#include "system/identity.h"
#include "system/replacement.h"

namespace quilmb::check {

namespace {

using rt::RunError;
using rt::Stage;

// Names and file text may hold control bytes. safe_text shows such a byte as an escape, ESC as
// \x1B, so that it cannot act on the terminal that shows the account.
std::string quoted(std::string_view bytes) { return "\"" + rt::safe_text(bytes) + "\""; }

// A value as the bulletins write numbers, without the sign's blank.
std::string number(float value) { return rt::trim_leading_blanks(rt::number_text(value)); }

// Only 1 takes the singular: 0 gives "0 bytes".
std::string byte_count(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string_view end_text(stats::LineEnd end) {
  switch (end) {
    case stats::LineEnd::kCrLf: return "CR LF";
    case stats::LineEnd::kCr: return "CR";
    case stats::LineEnd::kEndOfData: return "the end of the file";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when an enumerator is added and not handled.
  return "";
}

// Adds the line end itself, in a second write, so callers pass text without one.
void line(rt::Output& out, std::string_view text) {
  out.write(text);
  out.write("\n");
}

void note_config_line(rt::Output& out, int number, const std::string& text, stats::LineEnd end) {
  line(out, "  line " + std::to_string(number) + ": " + byte_count(text.size()) + ", ended by " +
                std::string(end_text(end)) + ": " + quoted(text));
  // An LF left inside the text means that no CR stood where the writer of the file wanted a line
  // to end.
  const bool line_feeds = text.find('\n') != std::string::npos;
  if (line_feeds) {
    const std::string_view run_together =
        end != stats::LineEnd::kEndOfData
            ? "the LF bytes are part of it and the lines after it run together"
        : number == 1 ? "the whole file is this one line"
                      : "the rest of the file is this one line";
    line(out, "    warning: LF line ends: only CR ends a line, so " + std::string(run_together) +
                  "; save the file with CR LF line ends");
  }
  // Only a warning, since the same bytes can be meant as code page 437: C3 A9 is one accented
  // letter in UTF-8 and two glyphs to callers. Showing those glyphs lets the reader judge.
  if (looks_like_utf8(text)) {
    line(out, "    warning: bytes that look like UTF-8: callers see the line as \"" +
                  as_callers_see(text) + "\"");
  }
  // A line 1 that holds the lines after it is long for that reason alone.
  if (number == 1 && !line_feeds && text.size() > std::size_t{bulletin::kLongestBoardName}) {
    line(out, "    warning: the board name is over " + std::to_string(bulletin::kLongestBoardName) +
                  " bytes: the bulletins' title row cannot hold it");
  }
}

void note_users(rt::Output& out, const stats::AgeStats& counts) {
  line(out, "  user count " + std::to_string(static_cast<std::uint64_t>(counts.user_count)) +
                " (every record, the first included; the shares are of this count);"
                " by days since the last call:");
  // Classes are numbered from 1 and the array from 0, so class k is found at k - 1.
  for (int k = 1; k <= stats::kClassCount; ++k) {
    line(out, "    " + bulletin::class_name(k) + ": " +
                  std::to_string(static_cast<std::uint64_t>(counts.class_count[k - 1])));
  }
}

// What a date reads as, and the class the run counts it in.
std::string counted_as(std::string_view date, int age_class) {
  // The pieces are read again here only to be shown. The class is the caller's, so date and
  // age_class must belong to the same record.
  const stats::DatePieces pieces = stats::read_date_pieces(date);
  return "read as month " + number(pieces.month) + ", day " + number(pieces.day) + ", year " +
         number(pieces.year) + ": counted in " + bulletin::class_name(age_class);
}

// The dates of a listing: the heading says what they are ("a date that
// ..."), and how the run reads them.
void tell_dates(rt::Output& out, const stats::DateListing& listing, std::string_view dates,
                std::string_view how) {
  // count covers every date of the kind, while shown may hold fewer. With a count of 250 and 20
  // shown, the heading says "250 records have" and "the first 20".
  const std::uint64_t count = listing.count;
  line(out,
       "  " + std::to_string(count) + (count == 1 ? " record has " : " records have ") +
           std::string(dates) + "; " + std::string(how) +
           (count > listing.shown.size() ? ", the first " + std::to_string(listing.shown.size())
                                         : "") +
           ":");
  for (const stats::SurveyedDate& date : listing.shown) {
    // A nonzero stops_with is an error number, told in place of a class.
    line(out, "    record " + std::to_string(date.record) + ": " + quoted(date.date) + " " +
                  (date.stops_with != 0
                       ? "stops the run: " + std::string(rt::error_message(date.stops_with))
                       : counted_as(date.date, date.age_class)));
  }
}

}  // namespace

bool looks_like_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte tells how many continuation bytes must follow. 80 to BF only continue a
    // sequence, C0 and C1 could only begin an over-long form of an ASCII character, and F5 upward
    // would lie past the last code point, so these give 0 and are passed over.
    const std::size_t more = lead >= 0xC2 && lead <= 0xDF   ? 1
                             : lead >= 0xE0 && lead <= 0xEF ? 2
                             : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                            : 0;
    // A sequence cut off by the end is skipped before any byte past it is read. The search goes
    // on, because a shorter one may still follow: in F0 C3 A9 the F0 lacks a third byte after it,
    // yet C3 A9 is found next.
    if (more == 0 || i + more >= bytes.size()) continue;
    bool continued = true;
    for (std::size_t j = 1; j <= more; ++j) {
      // A continuation byte has 10 as its top two bits, so it lies in 80 to BF. A blank, 20, gives
      // 00 and breaks the sequence.
      continued = continued && (static_cast<unsigned char>(bytes[i + j]) & 0xC0) == 0x80;
    }
    // One sequence is enough: "Caf" followed by C3 A9 is decided at index 3.
    if (continued) return true;
  }
  return false;
}

std::string as_callers_see(std::string_view bytes) {
  std::string text;
  // char may be signed, which would make C3 the number -61; the cast gives 195, the code page
  // position.
  for (const char byte : bytes) rt::append_cp437_glyph(text, static_cast<std::uint8_t>(byte));
  return text;
}

namespace {

// Whom root's run becomes, and why.
std::string board_user_text(const system::BoardUser& user) {
  const std::string ids =
      "user " + std::to_string(user.user) + ", group " + std::to_string(user.group);
  // named is asked first, so decided_by counts only when no --user settled the matter. There "."
  // stands for the board directory and is put into words.
  const std::string why =
      user.named ? std::string("named by --user for root's board that trusts a group")
                 : "the owner of " + (user.decided_by == "." ? std::string("the board directory")
                                                             : quoted(user.decided_by));
  // With a name the text reads: runs as "bbs" (user 1001, group 1001). Without one, the numbers
  // stand alone and unbracketed.
  return "runs as " + (user.name.empty() ? ids : quoted(user.name) + " (" + ids + ")") + ", " +
         why + ": root's run reads and writes only what that user may";
}

// The account of the board: --check's watcher of the stages, and its sink,
// which says what a replacement would do and writes nothing.
class Account final : public run::Watcher, public run::ProbingSink {
 public:
  // Both references are kept, so the output and the walks must outlive the account.
  Account(rt::Output& out, const system::RunWalks& walks) : out_(out), walks_(walks) {}

  void stage_begins(Stage stage, std::string_view file) override {
    switch (stage) {
      case Stage::kConfig: line(out_, "configuration " + std::string(file)); return;
      case Stage::kScan: line(out_, "user file " + quoted(file)); return;
      case Stage::kAnsiBulletin:
        // Told once, ahead of the first bulletin. config_read must have run for the names to be
        // there; until then the flag is false and nothing is said.
        if (bulletin_base_empty_) {
          line(out_, "line 4 is empty: the bulletins are " + quoted(bulletin_names_[0]) + " and " +
                         quoted(bulletin_names_[1]) + " in this directory");
        }
        [[fallthrough]];
      case Stage::kPlainBulletin:
        line(out_, "bulletin " + quoted(file));
        // After a failure the bulletins are still named, so that the reader sees which files the
        // run would not get to.
        if (failure_told_) not_reached();
        return;
      // These stages get no heading. board_user_taken speaks for the first when the run changes
      // its user.
      case Stage::kBoardUser:
      case Stage::kShares: return;
    }
  }

  // Only the configuration, once the board's user could not be taken.
  void stage_not_reached(Stage stage, std::string_view file) override {
    // Borrows the stage's usual heading. It does not suit a bulletin after a failure, since
    // stage_begins then adds the "not reached" line itself.
    stage_begins(stage, file);
    not_reached();
  }

  void board_user_taken(const system::BoardUser& user) override {
    // Silent unless the run really became another user.
    if (user.became) line(out_, board_user_text(user));
  }

  void config_line_read(int number, const std::string& text, stats::LineEnd end) override {
    note_config_line(out_, number, text, end);
  }

  void config_read(const stats::ConfigLines& config, const run::ConfiguredFiles& files) override {
    // Kept for stage_begins, which needs both at the ANSI bulletin's stage.
    bulletin_base_empty_ = config.bulletin_base.empty();
    bulletin_names_ = {files.bulletins[0].name, files.bulletins[1].name};
    line(out_, "  resolves to " + quoted(files.config_path) + ": readable");
  }

  void users_counted(const stats::UserScan& scan) override {
    line(out_, "  resolves to " + quoted(scan.host_path) + ": readable");
    note_users(out_, scan.counts);
    if (stats::shows_no_users(scan.counts)) {
      line(out_,
           "  warning: no user record: the bulletins would show no users (the first record is"
           " never counted)");
    }
  }

  // The records of the user file, in file order: bytes over the last whole
  // record, which the run leaves out; dates of digits that are no calendar
  // date, which it counts as they stand; and dates that are not three pairs
  // of digits, each read by the number-reading rule, which counts it or
  // stops the run.
  void dates_surveyed(const stats::DateSurvey& survey) override {
    // An absent length counts as 0, which leaves no remainder and so gives no warning.
    const std::uint64_t length = survey.file_length.value_or(0);
    const std::uint64_t records = length / stats::kRecordSize;
    // With records of 256 bytes, a file of 1000 bytes has 3 whole records, 768 bytes, and the last
    // 232 are left out.
    if (const std::uint64_t over = length % stats::kRecordSize; over != 0) {
      line(out_, "  warning: " + byte_count(length) +
                     " are not a whole number of records of 256 bytes: the run counts " +
                     std::to_string(records) + (records == 1 ? " record" : " records") +
                     " and leaves out the last " + byte_count(over));
    }
    if (survey.uncalendared.count > 0) {
      tell_dates(out_, survey.uncalendared,
                 "a date of digits that is no calendar date (a month of 00 or over 12, a day"
                 " of 00 or past the month's end)",
                 "the run counts each as it stands, months as 30 days");
    }
    // This can follow the listing above: dates that are on no calendar still consist of three
    // pairs of digits.
    if (survey.odd.count == 0) {
      line(out_, "  every date is three pairs of digits");
      return;
    }
    tell_dates(out_, survey.odd, "a date that is not three pairs of digits",
               "each is read by the number-reading rule (blanks and letters read as 0)");
    // Told apart from the listing, which may be cut short before it comes to the record that stops
    // the run.
    if (survey.stop) {
      line(out_, "  the run stops at record " + std::to_string(survey.stop->record) + ": " +
                     std::string(rt::error_message(survey.stop->error.number())));
    }
  }

  // A failure's report and explanation.
  void failed(const RunError& error) override {
    // The board user's stage has no heading to stand under, so its failure starts at the margin.
    const std::string indent = error.place().stage == Stage::kBoardUser ? "" : "  ";
    std::string explanation = rt::explanation_text(error);
    // The last character is dropped because line adds a line end of its own. pop_back requires
    // that the explanation is not empty.
    explanation.pop_back();
    line(out_, indent + "fails: " + rt::report_line(error));
    line(out_, indent + "  " + explanation);
    failure_told_ = true;
  }

  void ended(const run::RunOutcome& outcome) override {
    if (const auto& failure = outcome.failure) {
      line(out_, "the run would end with " + rt::report_line(*failure) + "; exit status " +
                     std::to_string(run::exit_status(outcome)));
    } else {
      line(out_,
           "the run would write both bulletins; exit status 0"
           " (unless the disk fills or a file changes first)");
    }
    // Passes the account on before check_board turns to the warnings, which go to another output.
    out_.flush();
  }

  // Each bulletin's name, the file it resolves to, whether it would be
  // replaced or created, and the bytes it would get, built and let go.
  void probe(const bulletin::Bulletins& bulletins, const stats::ConfigLines& config,
             const stats::AgeStats* counts, run::BulletinSteps& steps) override {
    for (const bulletin::Bulletin& bulletin : bulletins) {
      steps.begins(bulletin);
      // The lambda refers to the loop's variables and the arguments of probe, so it must not be
      // kept beyond this call.
      steps.step(bulletin, [&] {
        const system::ReplacementTarget target = system::Replacement::probe(walks_, bulletin.name);
        line(out_, "  resolves to " + quoted(target.path) + ": would be " +
                       (target.exists ? "replaced" : "created"));
        // Without counts there is nothing to build a bulletin from; its target is still told and
        // only the size is left out.
        if (counts == nullptr) return;
        const std::string bytes = bulletin::bulletin_bytes(config, *counts, bulletin.colours);
        line(out_, "  " + byte_count(bytes.size()));
      });
    }
  }

 private:
  void not_reached() { line(out_, "  not reached: the run stops before it"); }

  rt::Output& out_;
  const system::RunWalks& walks_;
  bool bulletin_base_empty_ = false;
  std::array<std::string, 2> bulletin_names_;
  // Set by failed and never cleared, so it holds for all later stages.
  bool failure_told_ = false;
};

}  // namespace

int check_board(rt::Output& out, rt::Output& warnings, const cli::BoardPlace& place) {
  // Stands outside the try block, because both the handler and the final return need it after the
  // account and the walks are gone.
  run::RunOutcome outcome;
  try {
    line(out, "quilmb --check: what a run here would do; nothing is written");
    // Made before the account, and so destroyed after it, as the account refers to it.
    system::RunWalks walks;
    Account account(out, walks);
    run::Watcher* const watchers[] = {&account};
    run::run_stages(place, watchers, account, outcome, walks);
    for (const auto& found : outcome.open_to_everyone) {
      warnings.write(stats::open_to_everyone_warning(found));
    }
    warnings.flush();
  } catch (const std::bad_alloc&) {
    // The check itself ran out of memory: it stops as a run does then.
    outcome.ran_out_of_memory();
    // Building this report needs memory too, so it can fail in the same way. The outcome already
    // holds the failure by then, and the status stays right even when nothing is written.
    try {
      out.write("the check ran out of memory and stops: " + rt::report_line(*outcome.failure) +
                "; exit status " + std::to_string(run::exit_status(outcome)) + "\n");
      out.flush();
    } catch (const std::bad_alloc&) {
      // Nothing more can be said; the exit status still tells.
    }
  }
  // The same function gives the status that the account names, so text and result agree: 0 on
  // success, 14 when memory ran out.
  return run::exit_status(outcome);
}

}  // namespace quilmb::check
