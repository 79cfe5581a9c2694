// Every file operation a run makes, one at a time, made to fail with each
// errno by the preloaded fault library: the run ends with the report that
// errno maps to, or carries on where the errno only means "interrupted", and
// in every case loses nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "launch.h"
#include "reliability.h"

namespace quilmb::testing {
namespace {

struct InjectedErrno {
  int value;
  const char* name;
  const char* message;  // nullptr: retried, the run goes on
  int exit_code;
};

const InjectedErrno kErrnos[] = {
    {ENOSPC, "ENOSPC", "Disk full", 61},
    {EIO, "EIO", "Device I/O error", 57},
    {EACCES, "EACCES", "Path/File access error", 75},
    {EMFILE, "EMFILE", "Too many files", 67},
    {EROFS, "EROFS", "Permission denied", 70},
    {EINTR, "EINTR", nullptr, 0},
};

// The stage whose file a call is on, as the report's SS shows it; 0 for the
// bulletins' directory, flushed after a bulletin is in place.
int stage_of(const std::string& file) {
  if (file == "QUILMB.CFG") return 1;
  if (file == "USERS.DAT") return 2;
  if (file == "STATS.ANS" || file.starts_with(".STATS.ANS.")) return 4;
  if (file == "STATS.BBS" || file.starts_with(".STATS.BBS.")) return 5;
  return 0;
}

// Failures that cost nothing and are let pass: the directory's flush, and a
// map of the user file, which is then read instead.
bool let_pass(const Call& call) { return stage_of(call.file) == 0 || call.op == "mmap"; }

int display_states(int stage) { return stage == 1 ? 0 : stage == 2 ? 1 : stage - 2; }

// The report's SSOO:DDDD for a failure of call i.
std::string place_of(const std::vector<Call>& calls, std::size_t i) {
  const Call& call = calls[i];
  const int stage = stage_of(call.file);
  const bool bulletin = stage >= 4;
  // The status taken right after opening is part of the opening; a later
  // one takes the user file's length.
  const bool right_after_open = i > 0 && calls[i - 1].op == "open" && calls[i - 1].file == call.file;
  const std::map<std::string, std::pair<int, int>> operations = {
      {"stat", {0x01, 0}},   {"open", {0x01, 0}},   {"read", {0x02, 1}},
      {"pread", {0x04, 2}},  {"write", {0x0B, 0}},  {"fsync", {0x0C, 0}},
      {"fchmod", {0x0D, 0}}, {"fchown", {0x0D, 0}}, {"rename", {0x0D, 0}},
      {"close", {bulletin ? 0x0C : 0x0F, 0}},
      {"fstat", {right_after_open ? 0x01 : 0x03, 0}},
  };
  const auto [operation, detail] = operations.at(call.op);
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X:%04X", stage, operation, detail);
  return text;
}

// Nothing lost: every file as it was or, for a bulletin, complete and new,
// and no file added or taken away.
bool lost_nothing(const Snapshot& after, const Snapshot& before, const Snapshot& complete) {
  if (after.size() != before.size()) return false;
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (old == before.end() || (bytes != old->second && bytes != complete.at(name))) return false;
  }
  return true;
}

struct Tally {
  int calls = 0;
  std::map<std::string, std::pair<int, int>> by_errno;  // lost nothing, runs
};

std::string figures(const std::map<std::string, Tally>& tallies) {
  std::ostringstream table;
  table << "| operation | calls |";
  for (const InjectedErrno& e : kErrnos) table << ' ' << e.name << " |";
  table << "\n|---|---|";
  for (std::size_t i = 0; i < std::size(kErrnos); ++i) table << "---|";
  table << '\n';
  int runs = 0, kept = 0;
  for (const auto& [op, tally] : tallies) {
    table << "| " << op << " | " << tally.calls << " |";
    for (const InjectedErrno& e : kErrnos) {
      const auto [lost_nothing, of] = tally.by_errno.at(e.name);
      table << ' ' << lost_nothing << '/' << of << " |";
      kept += lost_nothing;
      runs += of;
    }
    table << '\n';
  }
  table << '\n' << kept << " of " << runs << " runs with an injected fault lost nothing.\n";
  return table.str();
}

// Both ways the scan reads: through a map, and by reads where the system
// refuses to map the file.
const std::vector<std::string> kScanWays[] = {{}, {"QUILMB_FAULT_NO_MAP=" + std::to_string(ENODEV)}};

TEST(FaultInjection, EveryFileOperationFailingLosesNothing) {
  std::map<std::string, Tally> tallies;
  for (const std::vector<std::string>& way : kScanWays) {
    Board reference;
    set_up(reference);
    const Snapshot before = snapshot(reference);
    const Census census = take_census(reference, way);
    ASSERT_EQ(census.result.exit_code, 0) << census.result.output;
    ASSERT_FALSE(census.calls.empty()) << "the fault library saw no call on the board";
    const Snapshot complete = snapshot(reference);

    std::map<std::string, int> calls_of;
    for (std::size_t i = 0; i < census.calls.size(); ++i) {
      const Call& call = census.calls[i];
      const int nth = ++calls_of[call.op];
      ++tallies[call.op].calls;
      const int stage = stage_of(call.file);
      for (const InjectedErrno& e : kErrnos) {
        SCOPED_TRACE(call.op + " #" + std::to_string(nth) + " on " + call.file + " failing with " +
                     e.name + (way.empty() ? "" : ", maps refused"));
        Board board;
        set_up(board);
        Launch launch(board.dir(), true);
        launch.env.insert(launch.env.end(), way.begin(), way.end());
        launch.env.insert(launch.env.end(), {"QUILMB_FAULT_OP=" + call.op,
                                             "QUILMB_FAULT_CALL=" + std::to_string(nth),
                                             "QUILMB_FAULT_ERRNO=" + std::to_string(e.value)});
        const Board::Result result = run(launch);
        const Snapshot after = snapshot(board);

        const bool goes_on = e.message == nullptr || let_pass(call);
        Snapshot expected = before;
        if (goes_on || stage == 5) expected["STATS.ANS"] = complete.at("STATS.ANS");
        if (goes_on) expected["STATS.BBS"] = complete.at("STATS.BBS");
        EXPECT_EQ(differences(after, expected), std::vector<std::string>{});
        if (goes_on) {
          EXPECT_EQ(result.exit_code, 0);
          EXPECT_EQ(result.output, census.result.output);
        } else {
          EXPECT_EQ(result.exit_code, e.exit_code);
          EXPECT_EQ(result.output, display_part(census.result.output, display_states(stage)) +
                                       report(e.message, place_of(census.calls, i)));
        }
        auto& [kept, runs] = tallies[call.op].by_errno[e.name];
        kept += lost_nothing(after, before, complete);
        ++runs;
      }
    }
  }
  write_figures("fault_injection.md", figures(tallies));
}

// The calls that put a bulletin on the disk, in the order they were made.
std::vector<std::string> flushes_and_renames(const std::vector<Call>& calls) {
  std::vector<std::string> kept;
  for (const Call& call : calls) {
    if (call.op != "fsync" && call.op != "rename" && call.op != "fchmod") continue;
    const std::string file = call.file.starts_with(".STATS.ANS.")   ? "new ANS"
                             : call.file.starts_with(".STATS.BBS.") ? "new BBS"
                                                                     : call.file;
    kept.push_back(call.op + " " + file);
  }
  return kept;
}

// A bulletin's mode reaches the disk with its bytes. Both bulletins are on
// the disk before the ANSI one, then the plain one, is renamed into place;
// the directory they share is flushed once, after both renames, and also when
// the plain bulletin fails after the ANSI one is in place.
TEST(FaultInjection, BulletinsReachTheDiskBeforeTheirDirectoryIsFlushedOnce) {
  Board board;
  set_up(board);
  const Census census = take_census(board);
  ASSERT_EQ(census.result.exit_code, 0) << census.result.output;
  EXPECT_EQ(flushes_and_renames(census.calls), (std::vector<std::string>{
      "fchmod new ANS", "fsync new ANS", "fchmod new BBS", "fsync new BBS",
      "rename new ANS", "rename new BBS", "fsync ."}));

  Board failing;
  set_up(failing);
  ASSERT_EQ(chmod((failing.dir() + "/STATS.BBS").c_str(), 0444), 0);
  const Census failed = take_census(failing);
  ASSERT_EQ(failed.result.exit_code, 75) << failed.result.output;
  EXPECT_EQ(flushes_and_renames(failed.calls), (std::vector<std::string>{
      "fchmod new ANS", "fsync new ANS", "rename new ANS", "fsync ."}));
}

}  // namespace
}  // namespace quilmb::testing
