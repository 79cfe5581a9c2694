// Signals and a failing standard output. The fault library stops the run
// right after a chosen call, so a signal arrives at a known point: while a
// bulletin is being written, or while the user file is scanned.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

bool has_new_file(const Snapshot& files) {
  for (const auto& [name, bytes] : files) {
    if (name.starts_with(".STATS.")) return true;
  }
  return false;
}

// The bulletins of an undisturbed run of the board that set_up makes, with
// the calls it made.
struct Reference {
  Census census;
  Snapshot files;
};

Reference reference_run(const BoardSetup& setup = {}) {
  Board board;
  set_up(board, setup);
  Reference reference{take_census(board), {}};
  EXPECT_EQ(reference.census.result.exit_code, 0) << reference.census.result.output;
  reference.files = snapshot(board);
  return reference;
}

TEST(Signals, TerminationWhileABulletinIsWrittenLeavesNoNewFile) {
  const Reference reference = reference_run();
  const struct Case {
    std::string what;
    int signal_number;
    Call stop_after;
    int in_place;  // bulletins complete before the signal: none, the ANSI one, both
    bool new_file_there;
  } cases[] = {
      {"SIGTERM as the ANSI bulletin's new file is made", SIGTERM, {"open", ".STATS.ANS."}, 0,
       true},
      {"SIGTERM while the ANSI bulletin is written", SIGTERM, {"write", ".STATS.ANS."}, 0, true},
      {"SIGHUP while the ANSI bulletin is flushed", SIGHUP, {"fsync", ".STATS.ANS."}, 0, true},
      {"SIGHUP while the plain bulletin is written", SIGHUP, {"write", ".STATS.BBS."}, 0, true},
      {"SIGTERM while the plain bulletin is flushed", SIGTERM, {"fsync", ".STATS.BBS."}, 0, true},
      {"SIGTERM right after the ANSI bulletin is put in place", SIGTERM,
       {"rename", ".STATS.ANS."}, 1, true},
      {"SIGHUP right after the plain bulletin is put in place", SIGHUP,
       {"rename", ".STATS.BBS."}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    set_up(board);
    Snapshot expected = snapshot(board);
    if (c.in_place >= 1) expected["STATS.ANS"] = reference.files.at("STATS.ANS");
    if (c.in_place == 2) expected["STATS.BBS"] = reference.files.at("STATS.BBS");
    Launch launch(board.dir(), true);
    for (const std::string& setting : stop_after(c.stop_after)) launch.env.push_back(setting);
    Child child(launch);
    ASSERT_TRUE(child.wait_until_stopped()) << "the run never made that call";
    EXPECT_EQ(has_new_file(snapshot(board)), c.new_file_there);
    child.send(c.signal_number);
    child.send(SIGCONT);
    EXPECT_EQ(child.finish().exit_code, 128 + c.signal_number);
    EXPECT_EQ(differences(snapshot(board), expected), std::vector<std::string>{});
  }
}

TEST(Signals, CtrlCWhileALargeUserFileIsScannedChangesNothing) {
  BoardSetup large;
  large.records = 65536;
  const Reference reference = reference_run(large);
  const Call scan_read = first_record_read(reference.census.calls);
  ASSERT_FALSE(scan_read.op.empty()) << "no read of USERS.DAT seen";

  Board board;
  set_up(board, large);
  Launch launch(board.dir(), true);
  for (const std::string& setting : stop_after(scan_read)) launch.env.push_back(setting);
  Child child(launch);
  ASSERT_TRUE(child.wait_until_stopped());
  child.send(SIGINT);
  child.send(SIGCONT);
  const Board::Result result = child.finish();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, reference.census.result.output);
  EXPECT_EQ(differences(snapshot(board), reference.files), std::vector<std::string>{});
}

// The progress texts are lost; the bulletins are not, and the exit code is
// that of the run.
TEST(Signals, AFailingStandardOutputStopsNothing) {
  const Reference reference = reference_run();
  const struct {
    std::string what;
    StandardOutput output;
  } outputs[] = {
      {"a pipe nobody reads", StandardOutput::kClosedPipe},
      {"a full disk", StandardOutput::kFullDisk},
      {"no standard output at all", StandardOutput::kClosed},
  };
  for (const auto& o : outputs) {
    for (const bool users_there : {true, false}) {
      SCOPED_TRACE(o.what + (users_there ? "" : ", no USERS.DAT"));
      Board board;
      set_up(board);
      if (!users_there) std::filesystem::remove(board.path("USERS.DAT"));
      Snapshot expected = users_there ? reference.files : snapshot(board);
      Launch launch(board.dir());
      launch.output = o.output;
      EXPECT_EQ(run(launch).exit_code, users_there ? 0 : 53);
      EXPECT_EQ(differences(snapshot(board), expected), std::vector<std::string>{});
    }
  }
}

TEST(Signals, PipedIntoHeadTheRunStillWritesBothBulletins) {
  const Reference reference = reference_run();
  Board board;
  set_up(board);
  Launch launch(board.dir());
  launch.command.insert(launch.command.begin(),
                        {"bash", "-c", "\"$@\" | head -n 1; exit \"${PIPESTATUS[0]}\"", "quilmb"});
  const Board::Result result = run(launch);
  EXPECT_EQ(result.exit_code, 0);
  const std::string& all = reference.census.result.output;
  EXPECT_EQ(result.output, all.substr(0, all.find('\n') + 1));
  EXPECT_EQ(differences(snapshot(board), reference.files), std::vector<std::string>{});
}

}  // namespace
}  // namespace quilmb::testing
