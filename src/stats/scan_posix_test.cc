// The user scan against a second process that cuts the file short while it
// is mapped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "stats/scan.h"
#include "stats/scan_testing.h"

namespace quilmb::stats {
namespace {

namespace fs = std::filesystem;

// True once path appears among the files mapped by process pid.
bool maps_file(pid_t pid, const std::string& path) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(" " + path)) return true;
  }
  return false;
}

TEST_F(ScanTest, AFileOf1GiBCutShortUnderTheScanReadsAsNulRecordsFromWhereItEnds) {
  // 1 GiB, of which the first 20,000 records hold today's date and the rest
  // is a hole, scanned by as many threads as the scan takes. As soon as the
  // scan maps the file, a second process cuts it back to those 20,000
  // records, inside a piece of the first range: what follows is gone, in
  // every thread's range, and reads as NUL dates whenever the scan reaches it.
  constexpr std::uint64_t kKept = 20000;
  constexpr std::uint64_t kRecords = std::uint64_t{1} << 22;
  std::string kept;
  for (std::uint64_t r = 0; r < kKept; ++r) kept += record_with(todays_date());
  write_users(kept);
  const std::string refused = sparse_file_refused("USERS.DAT", kRecords * kRecordSize);
  if (!refused.empty()) GTEST_SKIP() << refused;

  const pid_t scanner = getpid();
  const pid_t cutter = fork();
  ASSERT_GE(cutter, 0);
  if (cutter == 0) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!maps_file(scanner, users_path())) {
      if (std::chrono::steady_clock::now() > give_up) _exit(2);
    }
    if (truncate(users_path().c_str(), kKept * kRecordSize) != 0) _exit(3);
    // Still mapped: the scan went on after the cut.
    _exit(maps_file(scanner, users_path()) ? 0 : 4);
  }
  struct sigaction before {};
  sigaction(SIGBUS, nullptr, &before);
  const AgeStats stats = scan();
  int status = 0;
  ASSERT_EQ(waitpid(cutter, &status, 0), cutter);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "2: never mapped, 3: not cut, 4: cut after the scan";

  EXPECT_EQ(stats.user_count, static_cast<float>(kRecords));  // as it was when opened
  const int nul_class =
      record_class(today_from_clock(), std::string(kDateLength, '\0'), kKept + 1) - 1;
  ASSERT_NE(nul_class, 0);
  std::array<float, kClassCount> counts{};
  counts[0] = kKept - 1;
  counts[nul_class] = static_cast<float>(kRecords - kKept);
  EXPECT_EQ(stats.class_count, counts);
  struct sigaction after {};
  sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace quilmb::stats
