// What a run killed with SIGKILL leaves: a new file named for the instant
// before its rename, or, where the file system makes no unnamed files, the
// named new file itself. The window is hit exactly by stopping the run there;
// the next run keeps what is left while it may be a run going on, and clears
// it once a minute old. Then runs killed at random instants over the length
// of a run, the flushes included, and runs made at the same moment: every
// bulletin is always the old one or the complete new one, and nothing is left
// that the next run keeps. quilmb.exe under wine goes through the same
// storms; both go through a table of look-alike files for the leftover rule.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

struct NewFiles {
  std::string what;
  bool faults;  // the fault library refuses unnamed files
  std::vector<std::string> env;
};
const NewFiles kNewFileWays[] = {
    {"unnamed new files", false, {}},
    {"named new files", true, {"QUILMB_FAULT_NO_TMPFILE=" + std::to_string(EOPNOTSUPP)}},
};

const std::vector<std::string> kBoardFiles = {"QUILMB.CFG", "STATS.ANS", "STATS.BBS",
                                              "USERS.DAT"};

// The ways the program under test makes its new files: on Linux both, as
// the file system allows; quilmb.exe has one, its new file marked for
// deletion by the system where the system takes the mark.
std::vector<NewFiles> new_file_ways() {
  if (program_is_windows()) return {{"quilmb.exe under wine", false, {}}};
  return {std::begin(kNewFileWays), std::end(kNewFileWays)};
}

Launch launch_for(const Board& board, const NewFiles& way) {
  Launch launch(board.dir(), way.faults);
  launch.env = way.env;
  return launch;
}

// Entries beyond the board's own files.
std::vector<std::string> left_behind(const Board& board) {
  std::vector<std::string> extra;
  for (const std::string& name : board.entries()) {
    if (std::find(kBoardFiles.begin(), kBoardFiles.end(), name) == kBoardFiles.end()) {
      extra.push_back(name);
    }
  }
  return extra;
}

// Sets the files' times `seconds` before now: the run takes their age
// against its own new file's time, so this is the age they have for it. A
// file gone meanwhile (as wine's server removes a killed run's marked file
// once it sees the run end) is no leftover.
void make_aged(const Board& board, const std::vector<std::string>& names, time_t seconds) {
  const time_t then = time(nullptr) - seconds;
  const timespec times[2] = {{then, 0}, {then, 0}};
  for (const std::string& name : names) {
    const int made = utimensat(AT_FDCWD, board.path(name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    ASSERT_TRUE(made == 0 || errno == ENOENT) << name;
  }
}

// How many files beyond the board's own a killed run left. Wine's server
// removes a killed run's marked new file once it sees the run end, which may
// be just after the test does: on Windows what stays a second counts.
std::size_t count_left_behind(const Board& board, std::size_t before) {
  std::size_t left = left_behind(board).size();
  for (int wait = 0; program_is_windows() && left > before && wait < 100; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    left = left_behind(board).size();
  }
  return left;
}

std::vector<std::string> prefixes_of(const std::vector<std::string>& names) {
  std::vector<std::string> prefixes;
  for (const std::string& name : names) prefixes.push_back(name.substr(0, name.rfind('.') + 1));
  return prefixes;
}

TEST(KillStorm, ARunKilledBetweenNameAndRenameLeavesAFileTheNextRunClearsOnceAMinuteOld) {
  if (program_is_windows()) {
    GTEST_SKIP() << "the fault library stops Linux runs; quilmb.exe's steps are ended in the "
                    "unit tests of its replacements";
  }
  const struct Case {
    std::string what;
    bool unnamed;                   // new files unnamed until complete, else named from the start
    Call stop_after;                // the run is killed right after this call
    std::vector<std::string> left;  // what it leaves, by the names' prefixes
    bool ansi_new;                  // the ANSI bulletin was in place before the kill
  } cases[] = {
      {"the ANSI bulletin's new file given its name",
       true,
       {"link", ".STATS.ANS."},
       {".STATS.ANS."},
       false},
      {"the plain bulletin's new file given its name",
       true,
       {"link", ".STATS.BBS."},
       {".STATS.BBS."},
       true},
      {"both new files named from the start",
       false,
       {"open", ".STATS.BBS."},
       {".STATS.ANS.", ".STATS.BBS."},
       false},
      {"the ANSI bulletin renamed, the plain one's new file named",
       false,
       {"rename", ".STATS.ANS."},
       {".STATS.BBS."},
       true},
  };
  Board reference;
  set_up(reference);
  run(Launch(reference.dir()));
  const Snapshot complete = snapshot(reference);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NewFiles& way = kNewFileWays[c.unnamed ? 0 : 1];
    Board board;
    set_up(board);
    Launch stopped(board.dir(), true);
    stopped.env = way.env;
    for (const std::string& setting : stop_after(c.stop_after)) stopped.env.push_back(setting);
    Child child(stopped);
    ASSERT_TRUE(child.wait_until_stopped()) << "the run never made that call";
    child.send(SIGKILL);
    EXPECT_EQ(child.finish().exit_code, 128 + SIGKILL);
    const std::vector<std::string> left = left_behind(board);
    EXPECT_EQ(prefixes_of(left), c.left);
    EXPECT_EQ(board.read("STATS.ANS"), c.ansi_new ? complete.at("STATS.ANS") : kOldAnsi);
    EXPECT_EQ(board.read("STATS.BBS"), kOldPlain);

    // Just made, it may be a run going on at this moment: kept.
    const Launch next = launch_for(board, way);
    make_aged(board, left, 0);
    EXPECT_EQ(run(next).exit_code, 0);
    EXPECT_EQ(left_behind(board), left);
    // A minute on, cleared, and nothing else touched.
    make_aged(board, left, 60);
    EXPECT_EQ(run(next).exit_code, 0);
    EXPECT_EQ(differences(snapshot(board), complete), std::vector<std::string>{});
  }
}

std::chrono::microseconds run_length(const Launch& launch) {
  std::vector<std::chrono::microseconds> lengths;
  for (int i = 0; i < 7; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run(launch);
    lengths.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start));
  }
  std::sort(lengths.begin(), lengths.end());
  return lengths[lengths.size() / 2];
}

TEST(KillStorm, AKilledRunLeavesEveryBulletinOldOrCompleteAndNothingTheNextRunKeeps) {
  constexpr int kRuns = 200;
  std::ostringstream figures;
  std::mt19937 random(20261222);
  for (const NewFiles& way : new_file_ways()) {
    SCOPED_TRACE(way.what);
    Board reference;
    set_up(reference);
    const Launch reference_launch = launch_for(reference, way);
    const std::chrono::microseconds length = run_length(reference_launch);
    const Snapshot complete = snapshot(reference);

    Board board;
    set_up(board);
    const Launch launch = launch_for(board, way);
    // A little past the end, so that the last flushes and renames are hit too.
    std::uniform_int_distribution<long> instant(0, length.count() * 5 / 4);
    int killed = 0, leaving = 0;
    for (int i = 0; i < kRuns; ++i) {
      board.write("STATS.ANS", kOldAnsi);
      board.write("STATS.BBS", kOldPlain);
      const std::size_t before = left_behind(board).size();
      Child child(launch);
      std::this_thread::sleep_for(std::chrono::microseconds(instant(random)));
      child.send(SIGKILL);
      const Board::Result result = child.finish();
      if (result.exit_code == 128 + SIGKILL) {
        ++killed;
      } else {
        ASSERT_EQ(result.exit_code, 0) << result.output;
      }
      EXPECT_TRUE(board.read("STATS.ANS") == kOldAnsi ||
                  board.read("STATS.ANS") == complete.at("STATS.ANS")) << "run " << i;
      EXPECT_TRUE(board.read("STATS.BBS") == kOldPlain ||
                  board.read("STATS.BBS") == complete.at("STATS.BBS")) << "run " << i;
      if (count_left_behind(board, before) > before) ++leaving;
    }
    // How many killed runs leave a file is the share of a run spent in the
    // windows above, which a loaded machine stretches: it is reported, not
    // bounded. A minute on, the next run clears every file left.
    make_aged(board, left_behind(board), 60);
    const Board::Result next = run(launch);
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_EQ(left_behind(board), std::vector<std::string>{});
    EXPECT_EQ(differences(snapshot(board), complete), std::vector<std::string>{});
    char share[16];
    std::snprintf(share, sizeof share, "%.1f %%", killed == 0 ? 0.0 : 100.0 * leaving / killed);
    figures << "| " << way.what << " | " << kRuns << " | " << killed << " | " << leaving << " | "
            << share << " | " << left_behind(board).size() << " |\n";
  }
  write_figures(program_is_windows() ? "kill_storm_windows.md" : "kill_storm.md",
                "| SIGKILL at a random instant | runs | killed | left a file | of the killed | "
                "left after the next run |\n|---|---|---|---|---|---|\n" +
                    figures.str());
}

TEST(KillStorm, RunsAtTheSameMomentAllCompleteAndLeaveNothing) {
  constexpr int kRounds = 24, kAtOnce = 8;
  for (const NewFiles& way : new_file_ways()) {
    SCOPED_TRACE(way.what);
    Board reference;
    set_up(reference);
    run(launch_for(reference, way));
    const Snapshot complete = snapshot(reference);

    Board board;
    set_up(board);
    const Launch launch = launch_for(board, way);
    for (int round = 0; round < kRounds; ++round) {
      std::vector<std::unique_ptr<Child>> runs;
      for (int i = 0; i < kAtOnce; ++i) runs.push_back(std::make_unique<Child>(launch));
      for (const std::unique_ptr<Child>& child : runs) {
        const Board::Result result = child->finish();
        EXPECT_EQ(result.exit_code, 0) << "round " << round << ": " << result.output;
      }
      EXPECT_EQ(differences(snapshot(board), complete), std::vector<std::string>{})
          << "round " << round;
    }
  }
}

// The leftover rule, in one run: beside its bulletins, the plain files
// named exactly as its new files of those bulletins are, written a minute ago
// or more, go; nothing else does.
TEST(KillStorm, RunClearsExactlyTheOldLeftoversOfItsOwnBulletins) {
  const struct {
    std::string name;
    time_t age;  // seconds since it was written
    bool directory;
    bool removed;
  } entries[] = {
      {".STATS.ANS.4242-0", 61, false, true},
      {".STATS.BBS.7-99", 3600 * 24 * 400, false, true},
      {".STATS.ANS.4294967295-3", 120, false, true},
      {".STATS.ANS.4242-1", 50, false, false},    // a run going on now
      {".STATS.BBS.4242-2", 120, true, false},    // a directory
      {".NEWS.ANS.4242-0", 120, false, false},    // another bulletin's
      {".STATS.ANS.a1B2c3", 120, false, false},   // earlier Linux versions' pattern
      {".STATS.ANS.04242-0", 120, false, false},  // names of other patterns
      {".STATS.BBS.4242-0.tmp", 120, false, false},
      {"STATS.ANS.4242-0", 120, false, false},
  };
  Board reference;
  set_up(reference);
  run(Launch(reference.dir()));
  Snapshot expected = snapshot(reference);

  Board board;
  set_up(board);
  for (const auto& e : entries) {
    if (e.directory) {
      ASSERT_EQ(mkdir(board.path(e.name).c_str(), 0755), 0) << e.name;
    } else {
      board.write(e.name, "left");
    }
    make_aged(board, {e.name}, e.age);
    if (!e.removed) expected[e.name] = e.directory ? "/" : "left";
  }
  const Board::Result result = run(Launch(board.dir()));
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(differences(snapshot(board), expected), std::vector<std::string>{});
}

}  // namespace
}  // namespace quilmb::testing
