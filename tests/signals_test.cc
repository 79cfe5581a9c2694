// Signals and a failing standard output. The fault library stops the run
// right after a chosen call, so a signal arrives at a known point: while a
// bulletin is being written, or while the user file is scanned.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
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

// The two ways a run makes its new files: unnamed until complete, and named
// from the start where the file system makes no unnamed files.
struct NewFiles {
  std::string what;
  std::vector<std::string> env;
  bool unnamed;
};
const NewFiles kNewFileWays[] = {
    {"unnamed new files", {}, true},
    {"named new files", {"QUILMB_FAULT_NO_TMPFILE=" + std::to_string(EOPNOTSUPP)}, false},
};

TEST(Signals, TerminationWhileABulletinIsWrittenLeavesNoNewFile) {
  const Reference reference = reference_run();
  enum Bulletin { kAnsi, kPlain };
  const struct Case {
    std::string what;
    int signal_number;
    std::string op;
    Bulletin bulletin;
    int in_place;  // bulletins complete before the signal: none, the ANSI one, both
  } cases[] = {
      {"SIGTERM as the ANSI bulletin's new file is made", SIGTERM, "open", kAnsi, 0},
      {"SIGTERM while the ANSI bulletin is written", SIGTERM, "write", kAnsi, 0},
      {"SIGHUP while the ANSI bulletin is flushed", SIGHUP, "fsync", kAnsi, 0},
      {"SIGQUIT while the plain bulletin is written", SIGQUIT, "write", kPlain, 0},
      {"SIGTERM while the plain bulletin is flushed", SIGTERM, "fsync", kPlain, 0},
      {"SIGQUIT right after the ANSI bulletin's new file is given its name", SIGQUIT, "link",
       kAnsi, 0},
      {"SIGTERM right after the ANSI bulletin is put in place", SIGTERM, "rename", kAnsi, 1},
      {"SIGHUP right after the plain bulletin is put in place", SIGHUP, "rename", kPlain, 2},
  };
  // SIGQUIT's default action would leave a core file in the board.
  rlimit no_core{0, 0};
  rlimit saved_core;
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &saved_core), 0);
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
  for (const NewFiles& way : kNewFileWays) {
    for (const Case& c : cases) {
      if (c.op == "link" && !way.unnamed) continue;  // named from the start: no link
      SCOPED_TRACE(c.what + ", " + way.what);
      Board board;
      set_up(board);
      Snapshot expected = snapshot(board);
      if (c.in_place >= 1) expected["STATS.ANS"] = reference.files.at("STATS.ANS");
      if (c.in_place == 2) expected["STATS.BBS"] = reference.files.at("STATS.BBS");
      // An unnamed file's calls are traced by the order the files were made
      // in; the name it is given, and a named file, by that name.
      const bool by_order = way.unnamed && c.op != "link" && c.op != "rename";
      const std::string file = by_order ? (c.bulletin == kAnsi ? "unnamed-1" : "unnamed-2")
                                        : (c.bulletin == kAnsi ? ".STATS.ANS." : ".STATS.BBS.");
      Launch launch(board.dir(), true);
      launch.env = way.env;
      for (const std::string& setting : stop_after({c.op, file})) launch.env.push_back(setting);
      Child child(launch);
      ASSERT_TRUE(child.wait_until_stopped()) << "the run never made that call";
      // A named file is there until its rename; the ANSI one's rename leaves
      // the plain one's, if named.
      const bool named_there = c.op == "link" || (!way.unnamed && c.in_place < 2);
      EXPECT_EQ(has_new_file(snapshot(board)), named_there);
      child.send(c.signal_number);
      child.send(SIGCONT);
      EXPECT_EQ(child.finish().exit_code, 128 + c.signal_number);
      EXPECT_EQ(differences(snapshot(board), expected), std::vector<std::string>{});
    }
  }
  setrlimit(RLIMIT_CORE, &saved_core);
}

TEST(Signals, CtrlCWhileALargeUserFileIsScannedChangesNothing) {
  BoardSetup large;
  large.records = 65536;
  Board board;
  // The reference run's user file and this one's.
  const std::string lacking = board.room_lacking_for(2 * large.records * 256);
  if (!lacking.empty()) GTEST_SKIP() << lacking;
  const Reference reference = reference_run(large);
  const Call scan_read = first_record_read(reference.census.calls);
  ASSERT_FALSE(scan_read.op.empty()) << "no read of USERS.DAT seen";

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
