// A live board: another node truncates, extends or rewrites USERS.DAT while
// it is scanned. The run is stopped right after its first read of the records
// (a map or a read), the test changes the file, and the run goes on: it keeps
// the user count of the start, reads what is gone as NUL bytes (class 13 at
// any date of this century) and never ends by a signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <numeric>
#include <string>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

constexpr long kRecords = 65536;
constexpr long kKeptRecords = 1000;  // within the first block or window of any scan

void cut_to(const std::string& path, off_t length) { ASSERT_EQ(truncate(path.c_str(), length), 0); }

void append(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

TEST(LiveBoard, AUserFileChangedUnderTheScanNeverEndsTheRun) {
  const struct Case {
    std::string what;
    std::function<void(const std::string& users)> change;
    // Checks the counts of class 1 (every date of the file) and class 13.
    std::function<void(long class_1, long class_13)> expect;
  } cases[] = {
      {"cut short inside a record",
       [](const std::string& users) { cut_to(users, kKeptRecords * 256 + 100); },
       [](long class_1, long class_13) {
         EXPECT_GE(class_1, kKeptRecords - 1);
         EXPECT_GT(class_13, 0);
       }},
      {"emptied", [](const std::string& users) { cut_to(users, 0); },
       [](long, long class_13) { EXPECT_GT(class_13, 0); }},
      {"extended", [](const std::string& users) { append(users, users_file(kRecords, {"06-15-98"})); },
       [](long class_1, long) { EXPECT_EQ(class_1, kRecords - 1); }},
      {"rewritten with other dates",
       [](const std::string& users) {
         std::string older = users_file(kRecords, {"06-15-98"});
         const int fd = open(users.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(pwrite(fd, older.data(), older.size(), 0), static_cast<ssize_t>(older.size()));
         close(fd);
       },
       [](long, long) {}},
  };
  BoardSetup setup;
  setup.records = kRecords;
  setup.dates = {"12-20-26"};
  // The reference board's user file, and a board's extended to twice its length.
  const std::string lacking = Board().room_lacking_for(3 * kRecords * 256);
  if (!lacking.empty()) GTEST_SKIP() << lacking;
  for (const std::vector<std::string>& way :
       {std::vector<std::string>{}, {"QUILMB_FAULT_NO_MAP=" + std::to_string(ENODEV)}}) {
    Board reference;
    set_up(reference, setup);
    const Call first_read = first_record_read(take_census(reference, way).calls);
    ASSERT_FALSE(first_read.op.empty()) << "no read of USERS.DAT seen";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + (way.empty() ? "" : ", maps refused"));
      Board board;
      set_up(board, setup);
      Launch launch(board.dir(), true);
      launch.env = way;
      for (const std::string& setting : stop_after(first_read)) launch.env.push_back(setting);
      Child child(launch);
      ASSERT_TRUE(child.wait_until_stopped());
      c.change(board.path("USERS.DAT"));
      child.send(SIGCONT);
      const Board::Result result = child.finish();
      ASSERT_EQ(result.exit_code, 0) << result.output;
      const auto counts = shown_counts(board.read("STATS.BBS"));
      EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0L), kRecords - 1);
      EXPECT_EQ(counts[0] + counts[12], kRecords - 1);
      c.expect(counts[0], counts[12]);
    }
  }
}

}  // namespace
}  // namespace quilmb::testing
