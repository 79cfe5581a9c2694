// Runs killed with SIGKILL at random instants over the length of a run, the
// flushes included, and runs made at the same moment: every bulletin is
// always the old one or the complete new one, and what a killed run leaves
// (a new file named for the instant before its rename, or, where the file
// system makes no unnamed files, the named new file itself) is cleared by
// the next run once a minute old.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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

void make_old(const Board& board, const std::vector<std::string>& names) {
  const timespec two_minutes_ago[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  for (const std::string& name : names) {
    utimensat(AT_FDCWD, board.path(name).c_str(), two_minutes_ago, AT_SYMLINK_NOFOLLOW);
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
  for (const NewFiles& way : kNewFileWays) {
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
      if (left_behind(board).size() > before) ++leaving;
    }
    if (!way.faults) {
      EXPECT_LE(leaving * 50, std::max(killed, 50)) << leaving << " of " << killed;
    }

    // A minute on, the next run clears every file left.
    make_old(board, left_behind(board));
    const Board::Result next = run(launch);
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_EQ(left_behind(board), std::vector<std::string>{});
    EXPECT_EQ(differences(snapshot(board), complete), std::vector<std::string>{});
    figures << "| " << way.what << " | " << kRuns << " | " << killed << " | " << leaving
            << " | " << left_behind(board).size() << " |\n";
  }
  write_figures("kill_storm.md", "| SIGKILL at a random instant | runs | killed | left a file | "
                                 "left after the next run |\n|---|---|---|---|---|\n" +
                                     figures.str());
}

TEST(KillStorm, RunsAtTheSameMomentAllCompleteAndLeaveNothing) {
  constexpr int kRounds = 24, kAtOnce = 8;
  for (const NewFiles& way : kNewFileWays) {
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

}  // namespace
}  // namespace quilmb::testing
