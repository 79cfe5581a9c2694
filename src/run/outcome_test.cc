// What is taken from a run's outcome: the exit status, whom root's run
// became, and the files the run reads and writes, as far as it got.
#include "run/outcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quilmb::run {
namespace {

system::BoardUser became(std::string name) {
  system::BoardUser user;
  user.became = true;
  user.name = std::move(name);
  return user;
}

TEST(RunOutcome, WhatTheLogAndTheJournalTakeOfHowFarTheRunGot) {
  RunOutcome before_the_user;
  before_the_user.failure = rt::RunError(rt::kPathFileAccessError);
  RunOutcome stayed;
  stayed.board_user = system::BoardUser{};
  RunOutcome configured;
  configured.board_user = became("bbs");
  configured.files =
      ConfiguredFiles{"Data/QUILMB.CFG", "DATA\\USERS.DAT", bulletin::bulletins_of("BULL\\STATS")};
  const struct {
    const char* what;
    const RunOutcome& outcome;
    int exit_status;
    std::string became;
    std::vector<std::string> files;
  } cases[] = {
      {"ended before it became the board's user", before_the_user, 75, "", {}},
      {"stayed as it started", stayed, 0, "", {"QUILMB.CFG"}},
      {"became bbs and read the configuration",
       configured,
       0,
       "bbs",
       {"QUILMB.CFG", "DATA\\USERS.DAT", "BULL\\STATS.ANS", "BULL\\STATS.BBS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exit_status(c.outcome), c.exit_status);
    EXPECT_EQ(became_user(c.outcome), c.became);
    EXPECT_EQ(files_named(c.outcome), c.files);
  }
}

// The files the log may not be, named as soon as the lines that name them
// are read, and through lines that LF alone ends.
TEST(RunOutcome, TheRunsFilesAreNamedFromTheLineThatNamesThem) {
  const std::vector<std::string> config_only = {"QUILMB.CFG"};
  const std::vector<std::string> with_users = {"QUILMB.CFG", "C:\\BBS\\USERS.DAT"};
  const std::vector<std::string> all = {"QUILMB.CFG", "C:\\BBS\\USERS.DAT", "BULL.ANS", "BULL.BBS"};
  const struct {
    std::string what;
    std::vector<std::string> lines;
    std::vector<std::string> files;
  } cases[] = {
      {"nothing read", {}, config_only},
      {"two lines", {"My BBS", "x"}, config_only},
      {"three lines", {"My BBS", "x", "C:\\BBS\\"}, with_users},
      {"five lines", {"My BBS", "x", "C:\\BBS\\", "BULL", "top"}, all},
      {"LF line ends, read as one line", {"My BBS\nx\nC:\\BBS\\\nBULL\ntop\nbottom\n"}, all},
      {"an LF in line 1 of CR LF lines",
       {"My\nBBS", "x", "C:\\BBS\\", "BULL"},
       {"QUILMB.CFG", "xUSERS.DAT", "C:\\BBS\\USERS.DAT", "C:\\BBS\\.ANS", "C:\\BBS\\.BBS",
        "BULL.ANS", "BULL.BBS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOutcome outcome;
    outcome.board_user = system::BoardUser{};
    outcome.config_lines_read = c.lines;
    std::vector<std::string> files = files_named(outcome);
    std::vector<std::string> expected = c.files;
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
  }
}

// Memory running out ends the run with Out of string space, whatever it met
// before; what it had done stays.
TEST(RunOutcome, MemoryRunningOutEndsItWithOutOfStringSpace) {
  for (const bool failed_before : {false, true}) {
    SCOPED_TRACE(failed_before ? "after a failure" : "after none");
    RunOutcome outcome;
    outcome.bulletins_made = {"STATS.ANS"};
    if (failed_before) outcome.failure = rt::RunError(rt::kPathFileAccessError);
    outcome.ran_out_of_memory();
    EXPECT_EQ(exit_status(outcome), rt::kOutOfStringSpace);
    EXPECT_EQ(rt::place_text(outcome.failure->place()), "0000:0000");
    EXPECT_EQ(outcome.bulletins_made, std::vector<std::string>{"STATS.ANS"});
  }
}

}  // namespace
}  // namespace quilmb::run
