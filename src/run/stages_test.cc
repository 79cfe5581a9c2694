// The sequence of stages as its watchers and sinks see it: each stage begun
// in the run's order, a bulletin told once in place, how the run ended told
// at the end; the run's pass ending at its first failure, --check's going on
// to what it can still look at.
#include "run/stages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "rt/error_testing.h"
#include "rt/scratch_directory_testing.h"
#include "stats/config.h"
#include "system/identity.h"

namespace quilmb::run {
namespace {

// What a watcher is told, a line an event.
class Recording final : public Watcher {
 public:
  void stage_begins(rt::Stage stage, std::string_view file) override {
    events.push_back("stage " + std::to_string(static_cast<int>(stage)) + " " + std::string(file));
  }
  void stage_not_reached(rt::Stage stage, std::string_view file) override {
    events.push_back("not reached " + std::to_string(static_cast<int>(stage)) + " " +
                     std::string(file));
  }
  void config_read(const stats::ConfigLines& config, const ConfiguredFiles& files) override {
    events.push_back("config " + config.bulletin_base + " " + files.users_file + " " +
                     files.bulletins[0].name + " " + files.bulletins[1].name);
  }
  void users_counted(const stats::UserScan& scan) override {
    events.push_back("users " + std::to_string(static_cast<int>(scan.counts.user_count)) + " " +
                     std::filesystem::path(scan.host_path).filename().string());
  }
  void dates_surveyed(const stats::DateSurvey& survey) override {
    events.push_back("dates " + std::to_string(survey.odd.count));
  }
  void bulletin_made(const bulletin::Bulletin& bulletin) override {
    events.push_back("made " + bulletin.name);
  }
  void failed(const rt::RunError& error) override {
    events.push_back("failed " + std::to_string(error.number()));
  }
  void ended(const RunOutcome& outcome) override { ended_with = outcome; }

  std::vector<std::string> events;
  std::optional<RunOutcome> ended_with;
};

// --check's sink as the sequence hands it the bulletins: each begun and
// looked at in its stage, nothing written.
class Probing final : public ProbingSink {
 public:
  void probe(const bulletin::Bulletins& bulletins, const stats::ConfigLines& /*config*/,
             const stats::AgeStats* counts, BulletinSteps& steps) override {
    with_counts = counts != nullptr;
    for (const bulletin::Bulletin& bulletin : bulletins) {
      steps.begins(bulletin);
      steps.step(bulletin, [] {});
    }
  }
  std::optional<bool> with_counts;  // none until probed
};

void write(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string users(int records, const std::string& date = "07-04-25") {
  std::string record(256, 'x');
  record.replace(109, 8, date);
  std::string file;
  for (int r = 0; r < records; ++r) file += record;
  return file;
}

constexpr char kGoodConfig[] = "B\r\nu\r\n\r\nSTATS\r\nt\r\nb\r\n";

// The run's pass over the board in the current directory, replacing its
// bulletins, told to watcher.
void run_replacing(Recording& watcher, RunOutcome& outcome) {
  Watcher* const watchers[] = {&watcher};
  system::RunWalks walks;
  ReplacingSink replacing(walks);
  run_stages({}, watchers, replacing, outcome, walks);
}

TEST(Stages, TheRunsWatchersSeeEachStageInOrderAndTheOutcome) {
  rt::ScratchDirectory board("stages");
  board.enter();
  write("QUILMB.CFG", kGoodConfig);
  write("USERS.DAT", users(3));
  write("STATS.BBS", "an old plain bulletin, and no ANSI one");
  Recording watcher;
  RunOutcome outcome;
  run_replacing(watcher, outcome);
  EXPECT_EQ(watcher.events,
            (std::vector<std::string>{
                "stage 0 ", "stage 1 QUILMB.CFG", "config STATS USERS.DAT STATS.ANS STATS.BBS",
                "stage 2 USERS.DAT", "users 3 USERS.DAT", "stage 3 ", "stage 4 STATS.ANS",
                "made STATS.ANS", "stage 5 STATS.BBS", "made STATS.BBS"}));
  ASSERT_TRUE(watcher.ended_with.has_value());
  const RunOutcome& ended_with = *watcher.ended_with;
  const RunOutcome& returned = outcome;
  for (const RunOutcome* told : {&returned, &ended_with}) {
    EXPECT_FALSE(told->failure.has_value());
    EXPECT_TRUE(told->board_user.has_value());
    ASSERT_TRUE(told->counts.has_value());
    EXPECT_EQ(told->counts->user_count, 3);
    ASSERT_TRUE(told->files.has_value());
    EXPECT_EQ(told->files->users_file, "USERS.DAT");
    EXPECT_EQ(told->files->config_path, "QUILMB.CFG");
    EXPECT_EQ(told->bulletins_made, (std::vector<std::string>{"STATS.ANS", "STATS.BBS"}));
    EXPECT_EQ(told->bulletins_created, std::vector<std::string>{"STATS.ANS"});
    EXPECT_EQ(exit_status(*told), 0);
    EXPECT_EQ(files_named(*told),
              (std::vector<std::string>{"QUILMB.CFG", "USERS.DAT", "STATS.ANS", "STATS.BBS"}));
  }
}

// The run's pass ends at its first failure: no stage after it begins, and
// the outcome holds the failure and what was made before it.
TEST(Stages, TheRunsFirstFailureEndsIt) {
  const struct {
    const char* what;
    const char* config;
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
    std::filesystem::create_directory("PLAIN.BBS");
    Recording watcher;
    RunOutcome outcome;
    run_replacing(watcher, outcome);
    ASSERT_GE(watcher.events.size(), c.last_events.size());
    EXPECT_EQ(std::vector<std::string>(watcher.events.end() - std::ssize(c.last_events),
                                       watcher.events.end()),
              c.last_events);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->number(), c.failure);
    EXPECT_EQ(exit_status(outcome), c.failure);
    EXPECT_EQ(outcome.bulletins_made, c.made);
    ASSERT_TRUE(watcher.ended_with.has_value());
    EXPECT_EQ(watcher.ended_with->failure->number(), c.failure);
  }
}

// --check's pass goes on past a failure to every stage it can still look at,
// keeps the first failure as the run's, and makes nothing: the bulletins
// reach its sink, without counts where the users were not counted.
TEST(Stages, TheChecksPassGoesOnToWhatItCanStillLookAt) {
  const rt::ScratchDirectory elsewhere("stages");
  const cli::BoardPlace no_board{(elsewhere.path() / "nowhere").string(), "", ""};
  // Which number a missing board directory is differs by platform.
  const int not_entered = rt::error_number_of([&] {
    system::RunWalks walks;
    system::enter_board(no_board, stats::kConfigName, walks);
  });
  ASSERT_NE(not_entered, 0);
  const struct {
    const char* what;
    cli::BoardPlace place;
    std::string users;
    std::vector<std::string> events;
    int failure;
    std::optional<bool> with_counts;
  } cases[] = {
      {"a good board",
       {},
       users(3),
       {"stage 0 ", "stage 1 QUILMB.CFG", "config STATS USERS.DAT STATS.ANS STATS.BBS",
        "stage 2 USERS.DAT", "users 3 USERS.DAT", "dates 0", "stage 3 ", "stage 4 STATS.ANS",
        "stage 5 STATS.BBS"},
       0,
       true},
      {"a date that stops the run: the dates are told, the bulletins without counts",
       {},
       users(3, "%1-01-26"),
       {"stage 0 ", "stage 1 QUILMB.CFG", "config STATS USERS.DAT STATS.ANS STATS.BBS",
        "stage 2 USERS.DAT", "failed 13", "dates 2", "stage 4 STATS.ANS", "stage 5 STATS.BBS"},
       13,
       false},
      {"no user file: no dates, the bulletins without counts",
       {},
       "",
       {"stage 0 ", "stage 1 QUILMB.CFG", "config STATS USERS.DAT STATS.ANS STATS.BBS",
        "stage 2 USERS.DAT", "failed 53", "stage 4 STATS.ANS", "stage 5 STATS.BBS"},
       53,
       false},
      {"no board directory: the configuration not reached",
       no_board,
       users(3),
       {"stage 0 ", "failed " + std::to_string(not_entered), "not reached 1 QUILMB.CFG"},
       not_entered,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rt::ScratchDirectory board("stages");
    board.enter();
    write("QUILMB.CFG", kGoodConfig);
    if (!c.users.empty()) write("USERS.DAT", c.users);
    Recording watcher;
    Watcher* const watchers[] = {&watcher};
    Probing probing;
    RunOutcome outcome;
    system::RunWalks walks;
    run_stages(c.place, watchers, probing, outcome, walks);
    EXPECT_EQ(watcher.events, c.events);
    EXPECT_EQ(probing.with_counts, c.with_counts);
    EXPECT_EQ(exit_status(outcome), c.failure);
    EXPECT_EQ(outcome.counts.has_value(), c.with_counts == true);
    EXPECT_EQ(outcome.bulletins_made, std::vector<std::string>{}) << "nothing made";
    ASSERT_TRUE(watcher.ended_with.has_value());
    EXPECT_EQ(exit_status(*watcher.ended_with), c.failure);
    EXPECT_FALSE(std::filesystem::exists("STATS.ANS")) << "nothing written";
  }
}

}  // namespace
}  // namespace quilmb::run
