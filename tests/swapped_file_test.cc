// A file the walk has looked at, swapped for another before it is opened:
// the run reads the very file it looked at, through /proc; where /proc is
// missing it opens the name again and refuses what is no longer that file,
// and reads the file as usual when nothing was swapped. The run is stopped
// right after its look (the fault library), the file replaced by a rename,
// and the run let go on.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

TEST(SwappedFile, TheFileReadIsTheOneLookedAt) {
  if (program_is_windows()) GTEST_SKIP() << "the fault library stops Linux runs only";
  Board reference;
  set_up(reference);
  const Board::Result normal = run(Launch(reference.dir()));
  ASSERT_EQ(normal.exit_code, 0);

  const struct {
    std::string file;
    std::string swapped_in;
    std::string place;
  } files[] = {
      {"QUILMB.CFG", config_text({"Another Board", "", "", "OTHER", "", ""}), "0101:0000"},
      {"USERS.DAT", users_file(3, {"01-01-99"}), "0201:0000"},
  };
  for (const auto& f : files) {
    for (const bool with_proc : {true, false}) {
      SCOPED_TRACE(f.file + (with_proc ? ", with /proc" : ", without /proc"));
      if (!with_proc) {
        Board untouched;
        set_up(untouched);
        Launch launch(untouched.dir(), true);
        launch.env = {"QUILMB_FAULT_NO_PROC=" + std::to_string(ENOENT)};
        const Board::Result result = run(launch);
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_EQ(untouched.read("STATS.BBS"), reference.read("STATS.BBS"));
      }
      Board board;
      set_up(board);
      const std::string errors = board.dir() + ".stderr";
      Launch launch(board.dir(), true);
      launch.prefix = {"sh", "-c", "exec \"$@\" 2>" + errors, "sh"};
      launch.env = stop_after({"fstat", f.file});
      if (!with_proc) launch.env.push_back("QUILMB_FAULT_NO_PROC=" + std::to_string(ENOENT));
      Child child(launch);
      ASSERT_TRUE(child.wait_until_stopped()) << "the run never looked at " << f.file;
      board.write("swap", f.swapped_in);
      ASSERT_EQ(std::rename(board.path("swap").c_str(), board.path(f.file).c_str()), 0);
      child.send(SIGCONT);
      const Board::Result result = child.finish();
      const std::string explained = read_file(errors);
      std::remove(errors.c_str());
      if (with_proc) {
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_EQ(result.output, normal.output);
        EXPECT_EQ(board.read("STATS.ANS"), reference.read("STATS.ANS"));
        EXPECT_EQ(board.read("STATS.BBS"), reference.read("STATS.BBS"));
      } else {
        EXPECT_EQ(result.exit_code, 75);
        EXPECT_TRUE(result.output.ends_with(report("Path/File access error", f.place)))
            << result.output;
        EXPECT_EQ(explained, "quilmb: " + f.file +
                                 ": cannot open: the file was replaced while it was opened;"
                                 " something changed the file at that instant: run quilmb again"
                                 " once it is done\n");
        EXPECT_EQ(board.read("STATS.ANS"), kOldAnsi);
        EXPECT_EQ(board.read("STATS.BBS"), kOldPlain);
      }
    }
  }
}

}  // namespace
}  // namespace quilmb::testing
