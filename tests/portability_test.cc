// What a build for another processor must do exactly as the PC build does,
// where word sizes and the signedness of char differ: dates after 2038, bytes
// from 128 to 255 in every line, name and date, user files past 2 and 4 GiB.
// Each result is checked as worked out by hand, and when the program under
// test is another build (QUILMB_PROGRAM), against this build's own quilmb on
// the same board, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "board.h"
#include "launch.h"

namespace quilmb::testing {
namespace {

struct Outcome {
  Board::Result result;
  std::map<std::string, std::string> files;  // as the run left them
};

Outcome outcome_of(const Board& board, const Launch& launch,
                   const std::vector<std::string>& files) {
  Outcome outcome{run(launch), {}};
  for (const std::string& name : files) {
    outcome.files[name] = board.exists(name) ? board.read(name) : "(none)";
  }
  return outcome;
}

// The launch of the program under test. Where its emulator maps the wrong
// part of a file from an offset on (QUILMB_PROGRAM_MAP_LIMIT: qemu-user 7.2
// drops the high bits of an offset past 4 GiB for a 32-bit program), its
// maps from there are refused, and it reads that part of the file instead,
// as where the system will not map a file.
Launch under_test(Launch launch) {
  const char* limit = std::getenv("QUILMB_PROGRAM_MAP_LIMIT");
  if (limit == nullptr || *limit == '\0') return launch;
  launch.faults = true;
  launch.env.push_back("QUILMB_FAULT_NO_MAP=" + std::to_string(ENODEV));
  launch.env.push_back(std::string("QUILMB_FAULT_NO_MAP_FROM=") + limit);
  return launch;
}

// The program under test's outcome; when it is another build, this build's
// quilmb then runs on the same board and must end the same, output, exit
// code and files byte for byte.
Outcome as_on_the_pc(const Board& board, const Launch& launch,
                     const std::vector<std::string>& files = {}) {
  const Outcome tested = outcome_of(board, under_test(launch), files);
  if (program_is_another_build()) {
    const Outcome pc = outcome_of(board, with_native_build(launch), files);
    EXPECT_EQ(tested.result.exit_code, pc.result.exit_code);
    EXPECT_EQ(tested.result.output, pc.result.output);
    for (const auto& [name, bytes] : pc.files) EXPECT_EQ(tested.files.at(name), bytes) << name;
  }
  return tested;
}

// A class's row of the plain bulletin, up to its share.
std::string class_row(const std::string& label, const std::string& count_and_share) {
  return "\xB3 " + label + " \xB3 " + count_and_share + " ";
}

const std::vector<std::string> kBulletins = {"STATS.ANS", "STATS.BBS"};

TEST(Portability, BoardsDated2040To2099CountTheirUsersAsOnAPc) {
  // The same ages each time: 0 and 19 days, 45, 160 and 365.
  const struct {
    std::string today;
    std::vector<std::string> dates;
  } boards[] = {
      {"2040-06-20 12:00:00", {"06-20-40", "06-01-40", "05-05-40", "01-10-40", "06-20-39"}},
      {"2070-03-15 12:00:00", {"03-15-70", "03-01-70", "01-30-70", "10-05-69", "03-15-69"}},
      {"2099-12-31 23:00:00", {"12-31-99", "12-12-99", "11-16-99", "07-21-99", "12-31-98"}},
  };
  for (const auto& b : boards) {
    SCOPED_TRACE(b.today);
    Board board;
    board.write("QUILMB.CFG",
                config_text({"Far Future BBS", "unused", "", "STATS", "top", "bottom"}));
    std::string users = user_record("");
    for (const std::string& date : b.dates) users += user_record(date);
    board.write("USERS.DAT", users);
    Launch launch(board.dir());
    launch.when = b.today;
    const Outcome outcome = as_on_the_pc(board, launch, kBulletins);
    ASSERT_EQ(outcome.result.exit_code, 0) << outcome.result.output;
    const std::string& plain = outcome.files.at("STATS.BBS");
    EXPECT_NE(plain.find(class_row(" less than 30 ", "    2 \xB3  33.3%")), std::string::npos)
        << plain;
    EXPECT_NE(plain.find(class_row("   30 to 60   ", "    1 \xB3  16.7%")), std::string::npos);
    EXPECT_NE(plain.find(class_row("  150 to 180  ", "    1 \xB3  16.7%")), std::string::npos);
    EXPECT_NE(plain.find(class_row("  360 and up  ", "    1 \xB3  16.7%")), std::string::npos);
  }
}

TEST(Portability, BytesFrom128To255InLinesNamesAndDatesAreTakenAsThePcTakesThem) {
  // Names that differ from the disk's only in ASCII case around bytes above
  // 127, which are matched as they are; lines and dates full of such bytes.
  const std::string name = "Caf\x82 \x8E\x99\xE1 \xAE\xFE\xAF";
  const std::string top =
      "\xDB\xB2\xB1\xB0 Willkommen \x81"
      "ber alles \xB0\xB1\xB2\xDB";
  const std::string bottom =
      "\xC9\xCD\xBB \xA8"
      "Adi\xA2s? \xC8\xCD\xBC";
  const std::string base = "B\x9ALL\\St\x84ts";
  Board board;
  board.write("QUILMB.CFG", config_text({name, "unused \xFF", "D\x81TEN\\", base, top, bottom}));
  board.write("d\x81ten/users.dat",
              user_record("") + user_record("12-22-26") +      // today: less than 30
                  user_record("12-2\xB2-26") +                 // the day reads as 2: less than 30
                  user_record("11-1\xB2-26") +                 // the day reads as 1: 30 to 60
                  user_record("\x80\x81-\xFE\xFF-\xB0\xB1"));  // no digit: 360 and up
  board.write("b\x9All/st\x84ts.ans", "old");
  const std::vector<std::string> bulletins = {"b\x9All/st\x84ts.ans", "b\x9All/St\x84ts.BBS"};

  Launch check(board.dir());
  check.command.push_back("--check");
  const Outcome checked = as_on_the_pc(board, check);
  EXPECT_EQ(checked.result.exit_code, 0) << checked.result.output;

  const Outcome outcome = as_on_the_pc(board, Launch(board.dir()), bulletins);
  ASSERT_EQ(outcome.result.exit_code, 0) << outcome.result.output;
  EXPECT_NE(outcome.result.output.find("Generating " + base + ".ANS\r\n"), std::string::npos);
  EXPECT_NE(outcome.result.output.find("Generating " + base + ".BBS\r\n"), std::string::npos);
  const std::string& plain = outcome.files.at(bulletins[1]);
  EXPECT_TRUE(plain.starts_with(top + "\r\n")) << plain;
  EXPECT_TRUE(plain.ends_with("\r\n" + bottom + "\r\n")) << plain;
  EXPECT_NE(plain.find(" " + name + " presents MORVENTHALISCOPE "), std::string::npos);
  EXPECT_NE(plain.find(class_row(" less than 30 ", "    2 \xB3  40.0%")), std::string::npos);
  EXPECT_NE(plain.find(class_row("   30 to 60   ", "    1 \xB3  20.0%")), std::string::npos);
  EXPECT_NE(plain.find(class_row("  360 and up  ", "    1 \xB3  20.0%")), std::string::npos);
  EXPECT_EQ(board.entries(),
            (std::vector<std::string>{"QUILMB.CFG", "b\x9All", bulletins[1], bulletins[0],
                                      "d\x81ten", "d\x81ten/users.dat"}));
}

TEST(Portability, ASparseUserFileOf5GiBIsScannedAsOnAPc) {
  // NUL bytes (a sparse file), 360 and up, but for one refused date at a
  // time: past 2 GiB, then in the last record the scan reads (record
  // 16,777,216, which ends at 4 GiB), each stopping the run, as only a date
  // read from the right place of the file can; and in the first record past
  // 4 GiB, which no scan reads, so the run stops on the class of 360 and up,
  // too wide for the bulletin, as on a PC.
  constexpr std::uint64_t kRecords = (std::uint64_t{5} << 30) / 256;
  constexpr std::uint64_t kLastScanned = std::uint64_t{1} << 24;
  const struct {
    std::uint64_t record;
    int exit_code;
    std::string report;
  } refused_in[] = {
      {(std::uint64_t{2} << 30) / 256 + 1, 13,
       "Type mismatch in module QUILMB10 at address 0205:FFFF"},
      {kLastScanned, 13, "Type mismatch in module QUILMB10 at address 0205:FFFF"},
      {kLastScanned + 1, 5, "Illegal function call in module QUILMB10 at address 040A:0013"},
  };
  Board board;
  board.write("QUILMB.CFG", config_text({"Big BBS", "unused", "", "STATS", "top", "bottom"}));
  const std::string refused = board.sparse_file_refused("USERS.DAT", kRecords * 256);
  if (!refused.empty()) GTEST_SKIP() << refused;
  const int fd = open(board.path("USERS.DAT").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const auto write_date = [fd](std::uint64_t record, const char* date) {
    const std::string bytes = user_record(date);
    return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>((record - 1) * 256)) ==
           static_cast<ssize_t>(bytes.size());
  };
  for (const auto& refused : refused_in) {
    SCOPED_TRACE(refused.record);
    ASSERT_TRUE(write_date(refused.record, "%%-01-26"));
    const Outcome outcome = as_on_the_pc(board, Launch(board.dir()), kBulletins);
    EXPECT_EQ(outcome.result.exit_code, refused.exit_code);
    EXPECT_TRUE(outcome.result.output.ends_with(refused.report + "\r\n")) << outcome.result.output;
    EXPECT_EQ(outcome.files.at("STATS.ANS"), "(none)");
    ASSERT_TRUE(write_date(refused.record, "12-20-26"));
  }
  close(fd);
}

}  // namespace
}  // namespace quilmb::testing
