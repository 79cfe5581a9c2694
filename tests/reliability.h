// What the reliability tests share: a board with old bulletins to lose, a
// record of every file on it, and the pieces of a run's redirected output.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "board.h"

namespace quilmb::testing {

inline constexpr std::string_view kOldAnsi = "old ansi\r\n";
inline constexpr std::string_view kOldPlain = "old plain\r\n";

// QUILMB.CFG naming bulletin_base, a USERS.DAT of `records` records (every
// record but the first dated 12-20-26 unless dates are given, cycling), and
// old bulletins beside the base when old_bulletins is set.
struct BoardSetup {
  std::string users_path;
  std::string bulletin_base = "STATS";
  std::size_t records = 17;
  std::vector<std::string> dates = {"12-20-26", "11-01-26", "09-25-26", "06-15-98"};
  bool old_bulletins = true;
};
void set_up(const Board& board, const BoardSetup& setup = {});

// A board whose bulletins are in a folder of their own below it: line 4 of
// QUILMB.CFG names the folder, the separator and STATS (a DOS name takes
// either separator), and the folder is made, the old bulletins in it when
// old_bulletins is set.
struct BulletinFolder {
  std::string name;
  char separator = '\\';
  bool old_bulletins = false;

  // The setup set_up makes the board by: its bulletin_base names the
  // bulletins.
  BoardSetup setup() const;
};
void set_up(const Board& board, const BulletinFolder& folder);
std::string users_file(std::size_t records, const std::vector<std::string>& dates);

// Every entry below the board: files with their bytes, directories as "/",
// symbolic links as "-> target".
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const Board& board);
// What differs between two snapshots, entry by entry ("STATS.ANS changed",
// ".STATS.ANS.x1Y2z3 is new"); empty when they are the same.
std::vector<std::string> differences(const Snapshot& actual, const Snapshot& expected);

// The first lines of a normal run's redirected output that a run stopped in
// the given display state (0: before the display, 1 to 3) had written.
std::string display_part(const std::string& normal_output, int states);

// The report line of a failure.
std::string report(std::string_view message, std::string_view place);

// The 13 class counts that a plain bulletin shows.
std::array<long, 13> shown_counts(const std::string& plain);

// One file operation a run made, as the fault library traced it.
struct Call {
  std::string op;
  std::string file;
};
// Runs quilmb on the board with the fault library tracing and nothing
// injected (env may add to the library's settings); the result of that run
// and the calls it made.
struct Census {
  Board::Result result;
  std::vector<Call> calls;
};
Census take_census(const Board& board, const std::vector<std::string>& env = {});

// The first call that reads the user file's records, a map or a read.
Call first_record_read(const std::vector<Call>& calls);

// Settings for the fault library that make the run stop itself right after
// the nth call of op on a file whose name starts with file.
std::vector<std::string> stop_after(const Call& call, int nth = 1);

// Settings for the fault library that make the nth such call fail with err.
std::vector<std::string> fail_after(const Call& call, int err, int nth = 1);

// Where the figures tables of the README go.
void write_figures(std::string_view name, const std::string& markdown);

}  // namespace quilmb::testing
