#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "system/clock.h"

extern char** environ;

namespace quilmb::system {
namespace {

// Set for the copy of this test run under a faked clock: the date it must see.
constexpr const char* kExpectedDateVariable = "QUILMB_CLOCK_TEST_DATE";

std::string utc_date_text(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &utc);
  return text;
}

class ZoneSetting {
 public:
  explicit ZoneSetting(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneSetting() {
    if (old_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", old_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string old_;
};

// POSIX zones count hours west of Greenwich: UTC+12 is twelve hours behind.
TEST(Clock, DateIsTheLocalDate) {
  const struct {
    const char* zone;
    int offset_hours;
  } zones[] = {{"UTC0", 0}, {"UTC+12", -12}, {"UTC-14", 14}};
  for (const auto& z : zones) {
    SCOPED_TRACE(z.zone);
    const ZoneSetting setting(z.zone);
    const std::time_t before = std::time(nullptr);
    const std::string date = system_date_text();
    const std::time_t after = std::time(nullptr);
    const std::time_t shift = z.offset_hours * 3600;
    // Midnight may pass during the call: either side's date will do.
    EXPECT_TRUE(date == utc_date_text(before + shift) || date == utc_date_text(after + shift))
        << date;
  }
}

TEST(Clock, FakedClockGivesItsDateWithLeadingZeros) {
  if (const char* expected = std::getenv(kExpectedDateVariable)) {
    EXPECT_EQ(system_date_text(), expected);
    return;
  }
  if (access(QUILMB_LIBFAKETIME, R_OK) != 0) GTEST_SKIP() << "faketime is not installed";

  // The same test, run again under the faked clock (and under the emulator
  // that runs this one, if any), checks the date there. faketime's state
  // stays behind, as a child of another word size would hang on it.
  std::vector<std::string> words = {"env", "-u", "FAKETIME_SHARED",
                                    std::string("LD_PRELOAD=") + QUILMB_FAKE_CLOCK,
                                    "FAKETIME=2001-02-03 12:00:00"};
  std::istringstream emulator(QUILMB_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  words.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  words.push_back("--gtest_filter=Clock.FakedClockGivesItsDateWithLeadingZeros");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  setenv(kExpectedDateVariable, "02-03-2001", 1);
  const ZoneSetting setting("UTC0");
  pid_t child;
  const int spawned = posix_spawn(&child, "/usr/bin/env", nullptr, nullptr, argv.data(), environ);
  unsetenv(kExpectedDateVariable);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace quilmb::system
