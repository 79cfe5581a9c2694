// The sequence of stages as its watchers see it: each stage begun in the
// run's order, a bulletin told once in place, and how the run ended told at
// the end, the first failure ending the run's pass.
#include "bulletin/stages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "rt/scratch_directory_testing.h"

namespace quilmb::bulletin {
namespace {

// What a watcher is told, a line an event.
class Recording final : public stats::RunWatcher {
 public:
  // The stage goes in as its enum number, and an empty file name leaves a trailing blank, as in
  // "stage 0 ". Reordering rt::Stage changes the expected texts.
  void stage_begins(rt::Stage stage, std::string_view file) override {
    events.push_back("stage " + std::to_string(static_cast<int>(stage)) + " " + std::string(file));
  }
  void config_read(const stats::ConfigLines& config) override {
    events.push_back("config " + config.bulletin_base);
  }
  void users_counted(const stats::AgeStats& counts) override {
    events.push_back("users " + std::to_string(static_cast<int>(counts.user_count)));
  }
  void bulletin_made(rt::Stage, std::string_view name) override {
    events.push_back("made " + std::string(name));
  }
  void failed(const rt::RunError& error) override {
    events.push_back("failed " + std::to_string(error.number()));
  }
  // Kept out of events, so that a failed run's list ends with its failure. The optional tells a
  // call that never came from an empty outcome.
  void ended(const stats::RunOutcome& outcome) override { ended_with = outcome; }

  std::vector<std::string> events;
  std::optional<stats::RunOutcome> ended_with;
};

// Binary, so that each CR LF reaches the file as written. The stream is a temporary and closes at
// the end of the statement, before the run reads the file.
void write(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string users(int records) {
  std::string record(256, 'x');
  // Eight bytes replace eight, so the record stays 256 long and users(3) gives 768 bytes.
  record.replace(109, 8, "07-04-25");
  std::string file;
  for (int r = 0; r < records; ++r) file += record;
  return file;
}

TEST(Stages, TheRunsWatchersSeeEachStageInOrderAndTheOutcome) {
  rt::ScratchDirectory board("stages");
  board.enter();
  // The empty third line puts the user file in the board's own directory; the fourth, STATS, is
  // the base of both bulletin names.
  write("QUILMB.CFG", "B\r\nu\r\n\r\nSTATS\r\nt\r\nb\r\n");
  write("USERS.DAT", users(3));
  Recording watcher;
  stats::RunWatcher* const watchers[] = {&watcher};
  system::RunWalks walks;
  // The sink must hold the same walks that run_stages gets, since entering the board sets them
  // before the sink uses them.
  ReplacingSink replacing(walks);
  const stats::RunOutcome outcome = run_stages(Pass::kRun, {}, watchers, replacing, walks);
  EXPECT_EQ(watcher.events, (std::vector<std::string>{
                                "stage 0 ", "stage 1 QUILMB.CFG", "config STATS",
                                "stage 2 USERS.DAT", "users 3", "stage 3 ", "stage 4 STATS.ANS",
                                "made STATS.ANS", "stage 5 STATS.BBS", "made STATS.BBS"}));
  ASSERT_TRUE(watcher.ended_with.has_value());
  const stats::RunOutcome& ended_with = *watcher.ended_with;
  // The returned outcome and the one told to the watcher are held to the same values.
  for (const stats::RunOutcome* told : {&outcome, &ended_with}) {
    EXPECT_FALSE(told->failure.has_value());
    ASSERT_TRUE(told->counts.has_value());
    // The raw count, the first record included.
    EXPECT_EQ(told->counts->user_count, 3);
    EXPECT_EQ(told->users_file, "USERS.DAT");
    EXPECT_EQ(told->bulletins, (std::vector<std::string>{"STATS.ANS", "STATS.BBS"}));
  }
}

// The run's pass ends at its first failure: no stage after it begins, and
// the outcome holds the failure and what was made before it.
TEST(Stages, TheRunsFirstFailureEndsIt) {
  const struct {
    const char* what;
    const char* config;
    // Only the tail of the events is compared. Its last entry is the failure, which shows that no
    // stage began after it.
    std::vector<std::string> last_events;
    int failure;
    std::vector<std::string> made;
  } cases[] = {
      {"no user file's directory",
       "B\r\nu\r\nnowhere\\\r\nSTATS\r\nt\r\nb\r\n",
       {"stage 2 nowhere\\USERS.DAT", "failed 76"},
       76,
       {}},
      {"the plain bulletin a directory",
       "B\r\nu\r\n\r\nPLAIN\r\nt\r\nb\r\n",
       {"stage 4 PLAIN.ANS", "made PLAIN.ANS", "stage 5 PLAIN.BBS", "failed 75"},
       75,
       {"PLAIN.ANS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rt::ScratchDirectory board("stages");
    board.enter();
    write("QUILMB.CFG", c.config);
    write("USERS.DAT", users(3));
    // Made for both cases, but only the second has the base PLAIN and runs into it; the first
    // stops at the scan.
    std::filesystem::create_directory("PLAIN.BBS");
    Recording watcher;
    stats::RunWatcher* const watchers[] = {&watcher};
    system::RunWalks walks;
    ReplacingSink replacing(walks);
    const stats::RunOutcome outcome = run_stages(Pass::kRun, {}, watchers, replacing, walks);
    // Guards the subtraction below, which would step before the first event if the run had told
    // fewer.
    ASSERT_GE(watcher.events.size(), c.last_events.size());
    // The second case tells ten events and compares the last four, from stage 4 on; the first
    // tells five and compares two.
    EXPECT_EQ(std::vector<std::string>(watcher.events.end() - std::ssize(c.last_events),
                                       watcher.events.end()),
              c.last_events);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->number(), c.failure);
    // The ANSI bulletin put in place before the failure stays listed; a scan that failed leaves
    // the list empty.
    EXPECT_EQ(outcome.bulletins, c.made);
    ASSERT_TRUE(watcher.ended_with.has_value());
    EXPECT_EQ(watcher.ended_with->failure->number(), c.failure);
  }
}

}  // namespace
}  // namespace quilmb::bulletin
