// Every file operation a run makes, one at a time, made to fail with each
// errno by the preloaded fault library: the run ends with the report that
// errno maps to, or carries on where the errno only means "interrupted", and
// in every case loses nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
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

// The stage whose file a call is on, as the report's SS shows it: an unnamed
// new file by the order they are made in, the ANSI bulletin's first; 0 for
// none.
int stage_of_file(const std::string& file) {
  if (file == "QUILMB.CFG") return 1;
  if (file == "USERS.DAT") return 2;
  if (file == "STATS.ANS" || file.starts_with(".STATS.ANS.") || file == "unnamed-1") return 4;
  if (file == "STATS.BBS" || file.starts_with(".STATS.BBS.") || file == "unnamed-2") return 5;
  return 0;
}

// The old bulletins, held from the walk to them until the directory's flush
// so that their blocks are freed after it, are let go at the very end.
bool lets_go_of_an_old_bulletin(const Call& call) {
  return call.op == "close" && (call.file == "STATS.ANS" || call.file == "STATS.BBS");
}

// A call on the bulletins' directory is in the stage of the next call on a
// file; after the last one it is the directory's flush, 0.
int stage_of(const std::vector<Call>& calls, std::size_t i) {
  for (; i < calls.size(); ++i) {
    if (lets_go_of_an_old_bulletin(calls[i])) continue;
    if (const int stage = stage_of_file(calls[i].file)) return stage;
  }
  return 0;
}

// The calls before the configuration's walk (its "." opened and looked at,
// then QUILMB.CFG opened) are those of root's run deciding whether to become
// the board's user; a failure there ends the run at once, always with
// Path/File access error.
std::size_t identity_calls(const std::vector<Call>& calls) {
  for (std::size_t i = 2; i < calls.size(); ++i) {
    if (calls[i].op == "open" && calls[i].file == "QUILMB.CFG") return i - 2;
  }
  return 0;
}

bool is_new_file(const std::string& file) {
  return file.starts_with("unnamed-") || file.starts_with(".STATS.");
}

// Failures that cost nothing and are let pass: the directory's flush; a map
// of the user file, which is then read instead; the listings (for a name's
// case, for the leftovers of earlier runs) and the removal of leftovers; the
// directory opened again for its flush and listings; a look at the new
// file's age; and the closing of what a walk only looked through. The walk's
// own start, "." opened and then looked at, is needed.
bool let_pass(const std::vector<Call>& calls, std::size_t i) {
  const Call& call = calls[i];
  if (i < identity_calls(calls)) return call.op == "close";
  if (stage_of(calls, i) == 0 || call.op == "mmap") return true;
  if (call.op == "list" || call.op == "readdir" || call.op == "unlink") return true;
  const bool walk_starts = i + 1 < calls.size() && calls[i + 1].op == "fstat" &&
                           calls[i + 1].file == ".";
  if (call.op == "open" && call.file == "." && !walk_starts) return true;
  if (call.op == "fstat" && is_new_file(call.file)) return true;
  // The descriptor a walk looked at its file through, let go once the file
  // is open for reading: the file is closed again later.
  const bool given_up = std::any_of(
      calls.begin() + static_cast<std::ptrdiff_t>(i) + 1, calls.end(),
      [&](const Call& later) { return later.op == "close" && later.file == call.file; });
  return call.op == "close" &&
         (given_up || call.file == "." || call.file == "STATS.ANS" || call.file == "STATS.BBS");
}

int display_states(int stage) { return stage == 1 ? 0 : stage == 2 ? 1 : stage - 2; }

// The report's SSOO:DDDD for a failure of call i.
std::string place_of(const std::vector<Call>& calls, std::size_t i) {
  if (i < identity_calls(calls)) return "0010:0000";
  const Call& call = calls[i];
  const int stage = stage_of(calls, i);
  const bool bulletin = stage >= 4;
  // The status taken right after opening is part of the opening; a later
  // one takes the user file's length.
  const bool right_after_open = i > 0 && calls[i - 1].op == "open" && calls[i - 1].file == call.file;
  const std::map<std::string, std::pair<int, int>> operations = {
      {"stat", {0x01, 0}},   {"open", {0x01, 0}},   {"read", {0x02, 1}},
      {"pread", {0x04, 2}},  {"write", {0x0B, 0}},  {"fsync", {0x0C, 0}},
      {"fchmod", {0x0D, 0}}, {"fchown", {0x0D, 0}}, {"rename", {0x0D, 0}},
      {"link", {0x0D, 0}},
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

// The ways a run reads and writes: the user file mapped or, where the system
// refuses to map it, read; the new bulletins unnamed until complete or, where
// the file system makes no unnamed files, named from the start. (The files
// read opened by name where /proc is missing: swapped_file_test.cc.)
struct Way {
  const char* what;
  std::vector<std::string> env;
};
const Way kWays[] = {
    {"", {}},
    {", maps refused", {"QUILMB_FAULT_NO_MAP=" + std::to_string(ENODEV)}},
    {", no unnamed files", {"QUILMB_FAULT_NO_TMPFILE=" + std::to_string(EOPNOTSUPP)}},
};

TEST(FaultInjection, EveryFileOperationFailingLosesNothing) {
  std::map<std::string, Tally> tallies;
  for (const Way& way : kWays) {
    Board reference;
    set_up(reference);
    const Snapshot before = snapshot(reference);
    const Census census = take_census(reference, way.env);
    ASSERT_EQ(census.result.exit_code, 0) << census.result.output;
    ASSERT_FALSE(census.calls.empty()) << "the fault library saw no call on the board";
    const Snapshot complete = snapshot(reference);

    std::map<std::string, int> calls_of;
    for (std::size_t i = 0; i < census.calls.size(); ++i) {
      const Call& call = census.calls[i];
      const int nth = ++calls_of[call.op];
      ++tallies[call.op].calls;
      const int stage = stage_of(census.calls, i);
      for (const InjectedErrno& e : kErrnos) {
        SCOPED_TRACE(call.op + " #" + std::to_string(nth) + " on " + call.file + " failing with " +
                     e.name + way.what);
        Board board;
        set_up(board);
        Launch launch(board.dir(), true);
        launch.env = way.env;
        launch.env.insert(launch.env.end(), {"QUILMB_FAULT_OP=" + call.op,
                                             "QUILMB_FAULT_CALL=" + std::to_string(nth),
                                             "QUILMB_FAULT_ERRNO=" + std::to_string(e.value)});
        const Board::Result result = run(launch);
        const Snapshot after = snapshot(board);

        const bool goes_on = e.message == nullptr || let_pass(census.calls, i);
        Snapshot expected = before;
        if (goes_on || stage == 5) expected["STATS.ANS"] = complete.at("STATS.ANS");
        if (goes_on) expected["STATS.BBS"] = complete.at("STATS.BBS");
        EXPECT_EQ(differences(after, expected), std::vector<std::string>{});
        if (goes_on) {
          EXPECT_EQ(result.exit_code, 0);
          EXPECT_EQ(result.output, census.result.output);
        } else if (i < identity_calls(census.calls)) {
          EXPECT_EQ(result.exit_code, 75);
          EXPECT_EQ(result.output, display_part(census.result.output, 0) +
                                       report("Path/File access error", place_of(census.calls, i)));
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
    if (call.op != "fsync" && call.op != "rename" && call.op != "fchmod" && call.op != "link") {
      continue;
    }
    const int stage = stage_of_file(call.file);
    const std::string file = !is_new_file(call.file) ? call.file
                             : stage == 4           ? "new ANS"
                                                    : "new BBS";
    kept.push_back(call.op + " " + file);
  }
  return kept;
}

// A bulletin's mode reaches the disk with its bytes. Both bulletins are on
// the disk before the ANSI one, then the plain one, is given a name and at
// once renamed into place; the directory they share is flushed once, after
// both renames, and also when the plain bulletin fails after the ANSI one is
// in place.
TEST(FaultInjection, BulletinsReachTheDiskBeforeTheirDirectoryIsFlushedOnce) {
  Board board;
  set_up(board);
  const Census census = take_census(board);
  ASSERT_EQ(census.result.exit_code, 0) << census.result.output;
  EXPECT_EQ(flushes_and_renames(census.calls), (std::vector<std::string>{
      "fchmod new ANS", "fsync new ANS", "fchmod new BBS", "fsync new BBS", "link new ANS",
      "rename new ANS", "link new BBS", "rename new BBS", "fsync ."}));

  Board failing;
  set_up(failing);
  ASSERT_EQ(chmod((failing.dir() + "/STATS.BBS").c_str(), 0444), 0);
  const Census failed = take_census(failing);
  ASSERT_EQ(failed.result.exit_code, 75) << failed.result.output;
  EXPECT_EQ(flushes_and_renames(failed.calls), (std::vector<std::string>{
      "fchmod new ANS", "fsync new ANS", "link new ANS", "rename new ANS", "fsync ."}));
}

// An old leftover of an earlier run beside the ANSI bulletin, and each step
// of its removal failing: the run goes on as if it were not there, and it
// stays for a later run.
TEST(FaultInjection, ALeftoverThatCannotBeClearedIsLetBe) {
  const std::string leftover = ".STATS.ANS.4242-0";
  const struct {
    std::string op;
    std::string file;
  } steps[] = {{"list", "."}, {"readdir", "."}, {"stat", leftover}, {"unlink", leftover}};
  Board reference;
  set_up(reference);
  const Census census = take_census(reference);
  for (const auto& step : steps) {
    for (const int err : {EIO, EACCES}) {
      SCOPED_TRACE(step.op + " failing with errno " + std::to_string(err));
      Board board;
      set_up(board);
      board.write(leftover, "left by a killed run");
      const timespec two_minutes_ago[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, board.path(leftover).c_str(), two_minutes_ago, 0), 0);
      Snapshot expected = snapshot(reference);
      expected[leftover] = "left by a killed run";
      Launch launch(board.dir(), true);
      launch.env = fail_after({step.op, step.file}, err);
      const Board::Result result = run(launch);
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(result.output, census.result.output);
      EXPECT_EQ(differences(snapshot(board), expected), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace quilmb::testing
